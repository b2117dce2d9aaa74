// The program's four windows, each created once at start-up and alive until
// the program ends. Windows reach one another through their instances,
// Form1, Form2, Form3 and Form5, each declared beside its window's class.
#pragma once

#include <string>
#include <vector>

#include "ui/cataloguewindow/cataloguewindow.h"
#include "ui/comparewindow/tform3.h"
#include "ui/dialogs/tform2.h"
#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/tform1.h"

// Sets the application title and creates the windows in their start-up
// order: Form1 (the main window), Form2, Form3, Form5, the last three hidden.
// Needs a QApplication.
void CreateForms();
// Destroys the windows in the reverse order.
void DestroyForms();

// The Catalogue window, made with the others and shown from the main
// window: Ctrl+K, or "Catalogue..." in the folder list's context menu. Its
// "Add" scans the folder the main window has open.
extern CatalogueWindow* Catalogue1;
void ShowCatalogueWindow();

// Shows the compare window and opens the lists given on the command line in
// it: the first as the own list, the second as the friend's, each as if
// chosen in that side's open dialog.
void OpenGivenLists(const std::vector<std::string>& lists);
// The same for sides of any number of lists each (tunevault --own/--friend):
// a side given several opens them all as one.
void OpenGivenSides(const std::vector<std::string>& own, const std::vector<std::string>& friends);
