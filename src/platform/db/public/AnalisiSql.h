#pragma once

#include "platform/db/core/TestoSql.h"
