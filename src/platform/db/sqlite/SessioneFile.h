#pragma once

#include <QString>

// The session of a file database is the process that opened it: a file lives on the disk of the
// one machine that opens it, so every process that writes it runs there, and one that ended can
// be told from one that runs.
namespace db::interno {

// "F <machine> <boot> <pid> <start>": the machine (its id, else its name, with the namespace its
// process ids belong to), the boot of its kernel ("-" when unknown), the process id and the
// process's start in clock ticks after the boot, which a later process given the same id does not
// share.
QString ContrassegnoProcesso();

// True when the process of `contrassegno` has ended for sure: it ran under another boot of a
// kernel (this machine before its last start, or another machine, whose copy of the file it
// wrote: the file has moved here), or no process of its id runs now, or the one that does started
// at another time or is only waiting to be collected (a zombie). False for this process, for a
// process that runs or that cannot be examined (another pid namespace of this kernel, a boot not
// known), and for any other text. Once True, True for ever.
bool ProcessoFinito(const QString& contrassegno);

} // namespace db::interno
