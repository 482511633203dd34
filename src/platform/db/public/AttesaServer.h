#pragma once

#include "platform/db/core/AttesaServer.h"
