// Every formatter the printers share, so that amounts, dates and tables look
// the same in every command.
#pragma once

#include "format/dates.h"
#include "format/mime.h"
#include "format/money.h"
#include "format/text.h"
