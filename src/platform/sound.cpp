#include "platform/sound.h"

#include <QFileInfo>
#include <QMutex>

#ifdef NETVANE_HAVE_CANBERRA
#include <canberra.h>
#endif

namespace platform {

bool playSoundFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
#ifdef NETVANE_HAVE_CANBERRA
    static QMutex lock;
    static ca_context* context = nullptr;
    static bool failed = false;
    const QMutexLocker guard(&lock);
    if (!context && !failed) {
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            failed = true;
        } else {
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Netvane", nullptr);
        }
    }
    if (!context) return false;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    // Plays on the library's own thread; the call returns at once.
    return ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file.constData(), CA_PROP_EVENT_DESCRIPTION,
                           "Netvane tool finished", nullptr)
        == CA_SUCCESS;
#else
    return false;
#endif
}

} // namespace platform
