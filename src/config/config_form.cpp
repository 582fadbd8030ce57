// Binding of the configuration controls; the handlers come with the configurations work.
#include "app/tform1.h"

void TForm1::wireConfig() {}
void TForm1::fillConfigurationList() {}
