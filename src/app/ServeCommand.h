#pragma once
#include <QString>

struct Environment;
struct ServeOptions;

// zome2 --serve: the pupils' screens for the browsers of the school's network, on this
// installation's data, until SIGTERM or SIGINT.
class ServeCommand {
public:
    // Returns the exit status: 0 after a clean stop, 1 when the installation cannot be read or the
    // server cannot listen.
    static int Run(Environment& env, const QString& programFolderOverride, const ServeOptions& options);
    // The addresses to type on a tablet, one per network of this machine that the options allow.
    static QStringList PupilAddresses(const ServeOptions& options, quint16 port, bool tls);
};
