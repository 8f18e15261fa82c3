#pragma once
// Sound output: plays a sound file in the background through libcanberra.

#include <QString>

namespace platform {

// Starts playing the file and returns at once. False when the path is empty or
// no such file exists, or when no sound output could start (no library, no
// device); that is not an error for the caller.
bool playSoundFile(const QString& path);

} // namespace platform
