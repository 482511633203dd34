#pragma once

// A database server that does not answer, shown to the user (forms::FinestraAttesaServer) while
// the menu's commands wait: installed once at start, in the program and in the test kit.
namespace AttesaDelServer {

void Installa();

} // namespace AttesaDelServer
