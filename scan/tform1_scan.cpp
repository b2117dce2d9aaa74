// The main window's folder selection and search handlers.
#include "app/tform1.h"

void TForm1::drive1Change() {}
void TForm1::dir1Change() {}
void TForm1::CheckBox1Click() {}
void TForm1::searchButtonClick() {}
