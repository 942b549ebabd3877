#pragma once

// The Documents tab's tools around the document window: the print preview and the file
// search of the Tools menu.

namespace lks::shell {

class TMainForm;

class DocumentToolCommands {
  public:
    explicit DocumentToolCommands(TMainForm& form) : form_(form) {}

    void PrintPreview1Click();
    // The search dialog; a file chosen there is opened in the document window (which offers
    // to save the current document first).
    void SearchForFiles1Click();

  private:
    TMainForm& form_;
};

// Adds the commands to the main window.
void RegisterDocumentToolCommands(TMainForm& form);

}  // namespace lks::shell
