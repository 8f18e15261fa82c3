#pragma once
// Share enumeration through libsmbclient: one context per worker thread, the
// server's share list read anonymously or with a user and password.

#include <QList>
#include <QString>

namespace platform {

struct SmbShare {
    QString name;     // "public", "IPC$"
    int type = 0;     // 1 disk, 2 printer, 3 IPC (the share types of a server's list)
    QString comment;
};

struct SmbListing {
    int error = 0;            // errno of the failure, 0 on success
    QString errorText;        // the system's text for it
    QList<SmbShare> shares;   // in the server's order; hidden ("$") disk and printer shares left out
};

// False when the library is missing from this build.
bool SmbAvailable();

class SmbContext {
public:
    // Empty `user`: anonymous (guest). `timeoutMs` bounds each network wait.
    SmbContext(const QString& user, const QString& password, int timeoutMs);
    ~SmbContext();
    SmbContext(const SmbContext&) = delete;
    SmbContext& operator=(const SmbContext&) = delete;

    bool isValid() const { return ctx_ != nullptr; }
    // The shares of the server at `host` (an address or a name). Blocking.
    SmbListing listShares(const QString& host);

    struct Credentials {
        QByteArray user, password;
    };

private:
    void* ctx_ = nullptr;
    Credentials creds_;
};

} // namespace platform
