/*
 * Sets up the Qt application object, reports exceptions that escape event handlers, and tests
 * whether a display can be reached. The display test uses just environment variables and plain
 * sockets, so it can run before an application object exists. Where it cannot decide, it answers
 * yes and leaves the outcome to Qt.
 */
#include "app/application.h"

#include "app/error_display.h"

#include <QStyleFactory>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("vantrel-configurator"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must be called inside the handler, where current_exception still refers to the caught
        // error. Returning false then tells Qt that the event was not handled.
        showEscapedError(std::current_exception());
        return false;
    }
}

namespace {

// A local X server listens on /tmp/.X11-unix/X<n>, and on Linux also in the abstract
// namespace under the same name.
bool localXServerListening(int displayNumber) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(displayNumber);
    for (bool abstract : {false, true}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return true; // cannot tell: let Qt try
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.c_str(), path.size());
        // An abstract name starts with a zero byte, already there from the zeroed address, and has
        // no terminator; a file path counts its terminator instead. For display 0 the path has 17
        // characters, so both forms add 18 bytes to the offset of sun_path.
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        ::close(fd);
        if (ok)
            return true;
    }
    return false;
}

} // namespace

bool displayAvailable(QString* why) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        *why = QStringLiteral("no display available (DISPLAY is not set); start it from a "
                              "desktop session or under an X server");
        return false;
    }
    // ":0", ":0.0" or "unix:0" name a local server; remote ones are left to Qt.
    QString local = display;
    if (local.startsWith(QLatin1String("unix:")))
        local = local.mid(4);
    if (!local.startsWith(QLatin1Char(':')))
        return true;
    bool ok = false;
    // Drops the screen part: ":1.0" becomes "1.0" and then 1. If no number comes out, the socket
    // test is skipped.
    const int number = local.mid(1).section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (ok && !localXServerListening(number)) {
        *why =
            QStringLiteral("no display available (no X server answers on DISPLAY=%1)").arg(display);
        return false;
    }
    return true;
}
