#pragma once

#include "platform/db/core/AnalisiSql.h"
