#include "platform/sound.h"

#include <QFileInfo>
#include <QMutex>

#ifdef NETVANE_HAVE_CANBERRA
#include "platform/dynlib.h"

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
    static decltype(&ca_context_play) play = nullptr;
    const QMutexLocker guard(&lock);
    if (!context && !failed) {
        // Loaded on the first sound: most runs play none.
        static DynLib so("libcanberra.so.0", QStringLiteral("Sound library (libcanberra)"));
        decltype(&ca_context_create) create = nullptr;
        decltype(&ca_context_change_props) changeProps = nullptr;
        so.bind(create, "ca_context_create");
        so.bind(changeProps, "ca_context_change_props");
        so.bind(play, "ca_context_play");
        if (!so.ok()) {
            qWarning("%s", qPrintable(so.error()));
            failed = true;
        } else if (create(&context) != CA_SUCCESS) {
            context = nullptr;
            failed = true;
        } else {
            changeProps(context, CA_PROP_APPLICATION_NAME, "Netvane", nullptr);
        }
    }
    if (!context) return false;
    const QByteArray file = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    // Plays on the library's own thread; the call returns at once.
    return play(context, 0, CA_PROP_MEDIA_FILENAME, file.constData(), CA_PROP_EVENT_DESCRIPTION,
                "Netvane tool finished", nullptr)
        == CA_SUCCESS;
#else
    return false;
#endif
}

} // namespace platform
