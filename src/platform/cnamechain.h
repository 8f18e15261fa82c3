#pragma once
// The aliases of a name as the system resolver's canonical-name chain gives
// them: the name (completed by the resolver's search list) and every CNAME it
// leads through, in order, up to the canonical name (not included). Blocking,
// for worker threads; empty when the name is not an alias.

#include <QStringList>

namespace platform {

QStringList CanonicalNameChain(const QString& name);

} // namespace platform
