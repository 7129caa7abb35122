/*
 * Connects the operations to one set of dialogs; members are built in declaration order, so
 * dialogs must stay first and state after patch and seq.
 */
#include "forms/FileOperations.h"

#include "forms/FrontPanel.h"

namespace korvane {

TForm5::TForm5(TForm1& panel, TForm3& sequencer, SeqStore& store, FileDialog& dialog, std::string startFolder)
    : dialogs(std::move(startFolder)),
      patch(dialogs, panel, dialog),
      seq(dialogs, store, sequencer, dialog, [&panel](const std::string& m) { panel.show(m); }),
      state(dialogs, patch, seq, dialog, [&panel](const std::string& m) { panel.show(m); }) {}

}  // namespace korvane
