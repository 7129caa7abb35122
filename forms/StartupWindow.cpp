/*
 * Keeps the splash window's state as flags, telling the view through OnChange; Button1Click does
 * nothing until Timer1Timer has enabled it.
 */
#include "forms/StartupWindow.h"

namespace korvane {

void TForm6::Show() {
    Visible = true;
    changed();
}

void TForm6::Hide() {
    Visible = false;
    changed();
}

void TForm6::Close() {
    if (closed_) return;
    closed_ = true;
    Visible = false;
    changed();
    if (OnClose) OnClose();
}

void TForm6::Timer1Timer() {
    if (!Timer1Enabled) return;
    // Cleared before ProcessMessages, so a tick delivered in there returns above instead of
    // creating the forms twice.
    Timer1Enabled = false;
    if (ProcessMessages) ProcessMessages();
    if (CreateForms) CreateForms();
    Button1Enabled = true;
    changed();
}

void TForm6::Button1Click() {
    if (!Button1Enabled) return;
    if (ShowForm1) ShowForm1();
    if (ProcessMessages) ProcessMessages();
    Hide();
}

void TForm6::showAsAbout() {
    InitialisingVisible = false;
    Show();
}

}  // namespace korvane
