#pragma once

#include <QApplication>

// The configurator's application object. Every event enters the program through notify(),
// so an error that no handler caught still reaches the error display here, and the program
// goes on with the next event.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Whether a window can be shown: Qt would otherwise end the program with a stack trace
// when there is no display to connect to.
bool displayAvailable(QString* why);
