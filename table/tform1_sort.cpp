// The main window's sort menu and sort handlers.
#include "app/tform1.h"

void TForm1::mouse(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::Name1Click() {}
void TForm1::Size1Click() {}
void TForm1::Songname1Click() {}
void TForm1::Inverstorder1Click() {}
void TForm1::SortSongs() {}
