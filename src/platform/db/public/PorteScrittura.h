#pragma once

#include "platform/db/core/PorteScrittura.h"
