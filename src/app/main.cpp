#include "app/application.h"
#include "app/error_display.h"
#include "app/tform1.h"

#include <cstdio>

int main(int argc, char** argv) {
    QString why;
    if (!displayAvailable(&why)) {
        std::fprintf(stderr, "vantrel-configurator: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    Application app(argc, argv);
    // An error that escapes the start or the message loop is shown like any other; the
    // program then ends normally.
    runHandler([] {
        TForm1 form;
        form.show();
        QApplication::exec();
    });
    return 0;
}
