// The program's four windows, each created once at start-up and alive until
// the program ends. Windows reach one another through these instances.
#pragma once

#include <string>
#include <vector>

class TForm1;
class TForm2;
class TForm3;
class TForm5;

extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
extern TForm5* Form5;

// Sets the application title and creates the windows in their start-up
// order: Form1 (the main window), Form2, Form3, Form5, the last three hidden.
// Needs a QApplication.
void CreateForms();
// Destroys the windows in the reverse order.
void DestroyForms();

// Shows the compare window and opens the lists given on the command line in
// it: the first as the own list, the second as the friend's, each as if
// chosen in that side's open dialog.
void OpenGivenLists(const std::vector<std::string>& lists);
// The same for sides of any number of lists each (tunevault --own/--friend):
// a side given several opens them all as one.
void OpenGivenSides(const std::vector<std::string>& own, const std::vector<std::string>& friends);
