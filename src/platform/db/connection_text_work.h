#pragma once

#include <QtGlobal>

namespace db {

// The characters that reading and masking connection texts (connection_string.h) have
// looked at on this thread so far: their work, which tests compare for texts of
// different lengths to show that it grows as the text does.
qint64 connectionTextWork();

}
