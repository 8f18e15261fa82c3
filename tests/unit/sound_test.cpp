#include "platform/sound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Nothing to play is "not started", never an error or a wait.
TEST(PlaySoundFile, NothingToPlayIsNotStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(platform::playSoundFile(QString()));
    EXPECT_FALSE(platform::playSoundFile(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(platform::playSoundFile(dir.path())); // a folder is not a sound file
}
