// The main window's Save List handler.
#include "app/tform1.h"

void TForm1::SaveButtonClick() {}
