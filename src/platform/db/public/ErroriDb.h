#pragma once

#include "platform/db/core/ErroriDb.h"
