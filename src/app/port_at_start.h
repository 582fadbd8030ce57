#pragma once

#include <QString>

class TForm1;

// --port: the port named on the command line is opened at start as "Открыть СОМ порт"
// opens it after its settings dialog (the firmware version query follows and the two port
// buttons change over), without showing the dialog. Every later open shows the dialog with
// that port preselected. An open that fails goes to the error display like any other.
void openPortAtStart(TForm1& form, const QString& portName);
