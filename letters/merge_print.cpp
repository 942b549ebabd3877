/*
 * Merges the one editor document with each record in turn and hands it to the printer after every
 * merge. The editor is itself the working copy, so its text, read-only state, modified flag and
 * merge callback are kept beforehand and put back whether the run ends or fails.
 */
#include "letters/merge_print.h"

#include "letters/merge_records.h"
#include "richtext/document/mail_merge.h"
#include "richtext/document/rtf_storage.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

int MergePrint::Print(richtext::TRtCustomRtfEdit& editor, MergeRecords& records,
                      MergedLetterPrinter& printer, const MergePrintRun& run) {
    // ProcessMessages can lead back into this method during a run; the flag turns that call away
    // before it touches the letter.
    if (running_) return -1;
    running_ = true;
    records.DisableControls();
    richtext::TRtRtfStorage storage;
    storage.SetRtfText(editor.RtfText());
    const bool modified = editor.Modified();
    // Window messages are handled between letters: keys and drops meant for the letter must
    // not land in the letters still to print.
    const bool readOnly = editor.GetReadOnly();
    editor.SetReadOnly(true);
    auto& engine = editor.RtfText();
    // The printed letters show their values without the fields' markers.
    const bool hidden = engine.Settings().HideInsertpoints;
    engine.Settings().HideInsertpoints = true;
    auto answer = std::move(engine.OnMailMergeGetText());
    engine.SetOnMailMergeGetText(
        [&records](const std::string&, richtext::TRtMMInsertTextContents& request) {
            AnswerMergeRequest(records, request);
        });
    const auto restoreLetter = [&] {
        engine.SetOnMailMergeGetText(std::move(answer));
        engine.Settings().HideInsertpoints = hidden;
        records.EnableControls();
        editor.SetReadOnly(readOnly);
        editor.SetRtfText(storage.RtfText());
        editor.Reformat();
        // Set after the text and the reformat, so whatever those do to the flag is overwritten.
        editor.SetModified(modified);
        editor.update();
        running_ = false;
    };
    bool begun = false;
    int printed = 0;
    try {
        printer.BeginLetters(run.title, editor);
        begun = true;
        for (records.First(); !records.AtEnd(); records.Next()) {
            if (ProcessMessages) ProcessMessages();
            // A skipped record still passes through Next and is not counted.
            if (run.taggedOnly && !records.Tagged()) continue;
            if (run.reformat)
                editor.MergeText();
            else
                editor.MergeTextFast();
            printer.PrintLetter(editor);
            ++printed;
        }
        // Cleared before the call, so that an EndLetters(true) that throws is not followed by
        // EndLetters(false).
        begun = false;
        printer.EndLetters(true);
    } catch (...) {
        if (begun) {
            try {
                printer.EndLetters(false);
            } catch (...) {
                // The first failure is the one the user hears of.
            }
        }
        restoreLetter();
        throw;
    }
    restoreLetter();
    return printed;
}

}  // namespace lks::letters
