#pragma once

#include "platform/db/core/Field.h"
