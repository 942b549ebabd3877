/*
 * Keeps the main menus of five tabs as flat constant tables and turns one table at a time into Qt
 * menus and actions. MainMenuItems picks the table for a tab; MainMenuTabOf searches the tables
 * the other way, from an item name to its tab. BuildMainMenu walks a table once from top to
 * bottom, nests rows by their depth, and wires each menu or action to a handler name that is
 * passed to the caller's dispatch function when the user acts. The tables never change and the
 * functions share no mutable state, so they can be called in any order, and each build creates a
 * fresh set of objects.
 */
#include "shell/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace lks::shell {

namespace {

using M = MenuItemSpec;
// Both bits are needed because BuildMainMenu tests each flag on its own: kRadio only puts the
// action into a group, while kCheckable is what lets it hold a check mark.
constexpr unsigned kRadio = M::kCheckable | M::kRadio;
// The radio row that starts out selected. Give it to one row in a run, since the group the run
// ends up in is meant to have a single checked member.
constexpr unsigned kRadioOn = M::kCheckable | M::kRadio | M::kChecked;
// A caption of exactly this text marks a row as a separator. IsSeparator tests the caption and not
// the name, so the "Sep" prefix of the row names has no effect by itself.
constexpr const char* kSep = "-";

// The Updates menu of one tab; `n` is the tab's copy number.
#define LKS_UPDATES_MENU(n, dictionary, revert)                                            \
    {0, "Updates" #n, "&Updates"},                                                         \
        {1, "ProgramUpdate" #n, "&Program Update", "", "ProgramUpdate1Click"},             \
        {1, "DownloadZipData" #n, "Download &Zip Data", "", "DownloadZipData1Click"},      \
        {1, "DownloadThesaurus" #n, "Download &Thesaurus", "", "DownloadThesaurus1Click"}, \
        {1, dictionary, "Download &American English Dictionary", "",                       \
         "DownloadAmericanDictionary1Click"},                                              \
        {1, "DownloadHelpFile" #n, "Download &Help File", "", "DownloadHelpFile1Click"},   \
        {1, "DatabaseEngine" #n, "&Database Engine", "", "DatabaseEngine1Click"},          \
        {1, "Sep" #n "U1", kSep, ""}, {                                                    \
        1, revert, "Revert to Previous Version", "", "ReverttoPreviousVersion1Click"       \
    }

// Row order is the menu structure: a row belongs to the nearest row above it that is one level
// shallower, so moving a line can move an item to another menu. LKS_UPDATES_MENU(1, ...) opens a
// depth 0 row named "Updates1", which is why the two depth 1 rows after it, SepU1b and
// UninstallLarkspur1, land in that same menu. Only its dictionary and revert names are passed
// whole, because they don't follow the copy number on each tab; its handler names are fixed, so
// the tabs share them.
constexpr MenuItemSpec kDocumentsMenu[] = {
    {0, "File1", "&File"},
    {1, "New1", "&New", "Ctrl+N"},
    {1, "Open1", "&Open", "Ctrl+O"},
    {1, "OpenFromTemplate1", "Open &From Template"},
    {1, "RecentFiles1", "&RecentFiles"},
    {2, "Hist0", "0", "", "MRUitemClick"},
    {2, "Hist1", "1", "", "MRUitemClick"},
    {2, "Hist2", "2", "", "MRUitemClick"},
    {2, "Hist3", "3", "", "MRUitemClick"},
    {2, "Hist4", "4", "", "MRUitemClick"},
    {2, "Hist5", "5", "", "MRUitemClick"},
    {2, "Hist6", "6", "", "MRUitemClick"},
    {2, "Hist7", "7", "", "MRUitemClick"},
    {2, "Hist8", "8", "", "MRUitemClick"},
    {2, "Hist9", "9", "", "MRUitemClick"},
    {1, "SepF1", kSep},
    {1, "Save1", "&Save", "Ctrl+S"},
    {1, "SaveAs1", "Save &As"},
    {1, "SaveasTemplate1", "Save as &Template"},
    {1, "SepF2", kSep},
    {1, "Print1", "&Print", "Ctrl+P"},
    {1, "PrintPreview1", "Print Pre&view"},
    {1, "PrinterDialog1", "Printer Set&up"},
    {1, "SepF3", kSep},
    {1, "PrinttoIntegralFaxDriver1", "Print to &Integrated Fax Driver"},
    {1, "PrinttoFax1", "Print to &External Fax Driver"},
    {1, "EMail1", "E&mail"},
    {1, "SepF4", kSep},
    {1, "EXit1", "E&xit"},
    {0, "Edit1", "&Edit"},
    {1, "Undo1", "&Undo", "Ctrl+Z"},
    {1, "SepE1", kSep},
    {1, "Cut1", "Cu&t"},
    {1, "Copy1", "&Copy"},
    {1, "Paste1", "&Paste"},
    {1, "SelectAll1", "&Select All", "Ctrl+A"},
    {1, "SepE2", kSep},
    {1, "Find1", "&Find", "Ctrl+F"},
    {1, "Replace1", "&Replace", "Ctrl+H"},
    {1, "Goto1", "&Goto..."},
    {0, "View1", "&View", "", "View1Click"},
    {1, "NormalView1", "&Normal View", "", "", kRadio},
    {1, "NormalwPageBreaks1", "Normal w/ &Page Breaks", "", "", kRadioOn},
    {1, "LayoutView1", "&Layout View", "", "", kRadio},
    {1, "SepV1", kSep},
    {1, "ShowFormattingSymbols1", "&Show Formatting Symbols", "", "", M::kCheckable},
    {1, "SepV2", kSep},
    {1, "MainToolBar1", "&Main Tool Bar", "", "", M::kCheckable | M::kChecked},
    {1, "FormatToolBar1", "&Format Tool Bar", "", "", M::kCheckable | M::kChecked},
    {1, "Ruler1", "&Ruler", "", "", M::kCheckable | M::kChecked},
    {1, "StatusBarItem", "Status &Bar", "", "", M::kCheckable | M::kChecked},
    {1, "SepV3", kSep},
    {1, "Zoom1", "&Zoom"},
    {2, "N251", "25", "", "ZoomMenuClick"},
    {2, "N501", "50", "", "ZoomMenuClick"},
    {2, "N751", "75", "", "ZoomMenuClick"},
    {2, "N1001", "100", "", "ZoomMenuClick"},
    {2, "N1251", "125", "", "ZoomMenuClick"},
    {2, "N1501", "150", "", "ZoomMenuClick"},
    {2, "N1751", "175", "", "ZoomMenuClick"},
    {2, "N2001", "200", "", "ZoomMenuClick"},
    {0, "Insert1", "&Insert", "", "Insert1Click"},
    {1, "DefaultLetterhead1", "Default &Letterhead"},
    {1, "SelectLetterhead1", "S&elect Letterhead"},
    {1, "SepI1", kSep},
    {1, "ReturnAddress2", "&Return Address"},
    {1, "CurrentAddress1", "&Current Address"},
    {1, "CurrentRecordFields1", "&Fields From Current Record..."},
    {1, "SepI2", kSep},
    {1, "ShortDate1", "&Short Format Date"},
    {1, "LongDate1", "L&ong Format Date"},
    {1, "MonthDayYear1", "Month Day, Year"},
    {1, "InsertTime1", "&Time"},
    {1, "AutoDateField1", "Auto &Date Field"},
    {1, "AutoTimeField1", "&Auto Time Field"},
    {1, "SepI3", kSep},
    {1, "PageBreak1", "Page &Break"},
    {1, "Picture1", "&Picture"},
    {1, "Symbol1", "S&ymbol"},
    {1, "FileatCursorPosition1", "F&ile at Cursor Position"},
    {0, "Format1", "F&ormat"},
    {1, "FontDialogCtrlShiftF1", "Font &Dialog...      Ctrl+Shift+F"},
    {1, "FontPreview1", "Font Pre&view"},
    {1, "SepO1", kSep},
    {1, "PageSetup1", "Page &Setup..."},
    {1, "ParagraphIndentation1", "&Paragraph Indentation..."},
    {1, "ParagraphBorders1", "Paragraph &Borders..."},
    {1, "BulletsandNumbers1", "Bullets &and Numbers..."},
    {1, "TabStops1", "&Tab Stops..."},
    {0, "Table2", "Ta&ble", "", "Table2Click"},
    {1, "CreateTable1", "&Create Table..."},
    {1, "SepT1", kSep},
    {1, "InsertRow1", "&Insert Row"},
    {1, "DeleteRow1", "&Delete Row"},
    {1, "SelectRow1", "Select &Row"},
    {1, "SelectColumn1", "S&elect Column"},
    {1, "SepT2", kSep},
    {1, "HideRowBorders1", "&Hide  Borders"},
    {1, "ShowRowBorders1", "&Show Borders"},
    {1, "Gridlines1", " Show &Gridlines", "", "", M::kCheckable},
    {0, "MailMerge1", "&Mail Merge", "", "MailMerge1Click"},
    {1, "MailMergeField1", "&Insert Field"},
    {1, "SepM1", kSep},
    {1, "PrintList2", "Print &List"},
    {1, "PrintTags2", "Print &Tags"},
    {1, "SepM2", kSep},
    {1, "ReformatEachLetter1", "&Reformat Each Letter", "", "", kRadioOn | M::kClearable},
    {1, "FastMergenoreformatting1", "&Fast Merge (no re-formatting)", "", "",
     kRadio | M::kClearable},
    {0, "Tools1", "&Tools"},
    {1, "SpellCheck1", "&Spell Check"},
    {1, "ThesaurusItem1", "&Thesaurus"},
    {1, "WordCount1", "&Word Count"},
    {1, "SepX1", kSep},
    {1, "TemplateList1", "Template &List..."},
    {1, "CreateLetterhead1", "&Create Letterhead"},
    {1, "SearchForFiles1", "Search For Files"},
    {1, "SepX2", kSep},
    {1, "SelectFaxDriver1", "Select E&xternal Fax Software"},
    {1, "EnterDataforIntegralFaxing1", "&Enter User Data for Integrated Faxing"},
    {1, "IntegratedFaxCoverSheetEditor1", "C&over Sheet Editor for Integrated Fax"},
    {1, "InstallFaxPrinter1", "Install the &Fax Printer..."},
    {1, "RemoveFaxPrinter1", "Remo&ve the Fax Printer..."},
    {1, "SepX3", kSep},
    {1, "ZipCodeLookUp1", "&Zip Code Look Up"},
    {1, "Calendar1", "C&alendar", "", "Calendar1Click"},
    {1, "Calculator1", "Calc&ulator", "", "Calculator1Click"},
    {1, "ColorScheme2", "Color Scheme", "", "ColorScheme1Click"},
    {1, "SystemInfo1", "System &Info"},
    {1, "SepX4", kSep},
    {1, "Preferences1", "&Preferences..."},
    {0, "Macros1", "Mac&ros"},
    {1, "RecordMacro1", "&Record Macro"},
    {1, "PlayMacro1", "&Play Macro"},
    LKS_UPDATES_MENU(1, "DownloadAmericanDictionary1", "ReverttoPreviousVersion1"),
    {1, "SepU1b", kSep},
    {1, "UninstallLarkspur1", "U&N-INSTALL Larkspur..."},
    {0, "Help1", "&Help"},
    {1, "Contents1", "&Contents", "", "Contents1Click"},
    {1, "HelpSearch1", "&Help Search", "", "Search1Click"},
    {1, "EditorHelp1", "&Editor Help", "", "EditorHelp1Click"},
    {1, "SpellCheckHelp1", "&Spell Check Help"},
    {1, "SepH1", kSep},
    {1, "WebZip4Verification1", "&Web Zip + 4 Verification", "", "WebZip4Verification1Click"},
    {1, "SepH2", kSep},
    {1, "SupportViaInternet2", "Contact &Us", "", "SupportViaInternet1Click"},
    {1, "About1", "&About", "", "About1Click"},
};

// ReopenaDatabase1 and its ten MRUdbi rows all start hidden, so an entry shows up only after both
// it and the submenu are made visible. Sort1 has no deeper row after it and therefore becomes a
// plain action on the bar, not a menu. Several rows share a handler, such as SetNewFilter1 and
// EditCurrentFilter1. Ctrl+S is also used by Save1 in the Documents table; Qt triggers neither of
// two actions whose equal shortcuts are active in the same window, so those two must not be live
// together.
constexpr MenuItemSpec kDatabaseMenu[] = {
    {0, "File2", "&File"},
    {1, "OpenAddressList1", "&Open Database..."},
    {1, "NewAddressList1", "&New Database..."},
    {1, "ReopenaDatabase1", "Re-open a Database", "", "", M::kHidden},
    {2, "MRUdbi0", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi1", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi2", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi3", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi4", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi5", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi6", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi7", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi8", "", "", "MRUdbiClick", M::kHidden},
    {2, "MRUdbi9", "", "", "MRUdbiClick", M::kHidden},
    {1, "OpenVersion1xDatabase1", "Open a Version 1.x Database"},
    {1, "SepDF1", kSep},
    {1, "SaveAddressFileAs1", "&Save Current Database As..."},
    {1, "RenameCurrentDatabase1", "Rename Current Database"},
    {1, "DeleteAddressList1", "&Delete a Database..."},
    {1, "AppendCurrentDatabaseto1", "&Append Current Database to Existing Database..."},
    {1, "SepDF2", kSep},
    {1, "Import2", "&Import"},
    {2, "ImportFromTextFile1", "Import From &Text File"},
    {2, "ImportAddressesFromOutlook1", "Import From &Outlook"},
    {2, "Import1", "Import From Other &Formats"},
    {1, "Export2", "&Export"},
    {2, "ExporttoTextFile1", "Export to &Text File"},
    {2, "ExportData1", "Export To &Other Formats...", "", "ExportDataClick"},
    {2, "ExporttoExcelFile1", "Export to E&xcel File"},
    {1, "SepDF3", kSep},
    {1, "BackupCurrentDatabase1", "Backup Current Database..."},
    {1, "RestorefromBackup1", "Restore from Database Backup..."},
    {1, "BackupData1", "&Backup / Restore Configuration && Data..."},
    {1, "SepDF4", kSep},
    {1, "Exit2", "E&xit"},
    {0, "Records1", "&Records"},
    {1, "NewRecord1", "Ne&w Record", "", "NewCMDClick"},
    {1, "EditRecord1", "&Edit Record", "", "EditCMDClick"},
    {1, "CopyCurrentRecord1", "&Copy Current Record", "", "CopyCMDClick"},
    {1, "DeleteRecord1", "&Delete Record", "", "DeleteCMDClick"},
    {1, "SepDR1", kSep},
    {1, "First1", "&First"},
    {1, "Prior1", "&Prior"},
    {1, "Next1", "&Next"},
    {1, "Last2", "&Last"},
    {1, "SepDR2", kSep},
    {1, "CurrentRecordtoUppercase1", "Current Record to Uppercase"},
    {1, "CurrectRecordtoLowercase1", "Current Record to Lowercase"},
    {1, "CurrentRecordtoMixedCase1", "Current Record to Mixed Case"},
    {1, "CopyAllFieldstoClipboard1", "All Fields in Current Record to Clipboard"},
    {1, "SepDR3", kSep},
    {1, "CurrentAddresstoAddressBook1", "Current Address &to Address Book"},
    {1, "AlladdressestoAddressBook1", "&All addresses to Address Book"},
    {1, "SepDR4", kSep},
    {1, "ChangeValuesinIndividualFieldsofAllRecords1",
     "Change &Values in Individual Fields of All Records"},
    {0, "Tags1", "&Tags"},
    {1, "TagCurrentRecord1", "Tag / Untag Current Record "},
    {1, "TagAllRecords1", "Tag All Records", "Ctrl+T"},
    {1, "ClearAllTags1", "Un-Tag All", "Ctrl+U"},
    {1, "SepDG1", kSep},
    {1, "TagFromCursor1", "Tag From Cursor"},
    {1, "UnTagFromCursor1", "Un-Tag From Cursor"},
    {1, "InvertallTags1", "Invert Tags", "Ctrl+I"},
    {1, "SepDG2", kSep},
    {1, "CountTaggedRecords1", "&Count Tagged Records"},
    {1, "DeleteAllTaggedRecords1", "&Delete All Tagged Records"},
    {1, "EditTaggedRecords1", "Change Values in Individual Fields of Tagged Records"},
    {1, "SepDG3", kSep},
    {1, "AllTaggedRecordstoUppercase1", "All Tagged Records to &Uppercase"},
    {1, "AllTaggedRecordstoLowerCase1", "All Tagged Records to &LowerCase"},
    {1, "AllTaggedRecordstoMixedCase1", "All Tagged Records to &Mixed Case"},
    {1, "SepDG4", kSep},
    {1, "SaveTaggedListtonewList1", "&Save Tagged List to new List", "Ctrl+S"},
    {1, "AppendTaggedRecordstoExistingList1", "&Append Tagged Records to an Existing List"},
    {0, "Tasks1", "Tas&ks", "", "Tasks1Click"},
    {1, "PrintEnvelopeForCurrentRecord2", "Print &Envelope For Current Record"},
    {1, "PrintLabelforCurrentRecord1", "Print Label for Current Record", "",
     "PrintLabelforCurrentRecord1Click"},
    {1, "WriteLetterforCurrentRecord1", "&Write Letter for Current Record", "",
     "WriteLetterforCurrentRecord1Click"},
    {1, "EmailCurrentRecord1", "Em&ail Current Record", "", "EmailCurrentRecord1Click"},
    {1, "StartEmailMessageinYourDefaultEmailProgram1",
     "Start Email Message in Your Default Email Program"},
    {1, "SepDK1", kSep},
    {1, "DialCurrentRecord1", "D&ial Current Record", "", "VoiceDialCMDClick"},
    {1, "SavetoAddressBook1", "&Save to Address Book", "", "CurrentAddresstoAddressBook1Click"},
    {1, "CurrentAddresstoClipboard1", "Current Address to Clipboard"},
    {1, "SepDK2", kSep},
    {1, "Reports1", "&Reports..."},
    {1, "SepDK3", kSep},
    {1, "PackandReindexCurrentTable1", "Re Index Database Tables"},
    {1, "OptimizeTable1", "&Optimize Database"},
    {1, "RebuildDatabase1", "Rebuild a Database"},
    {1, "ManageDuplicateEntries1", "&Manage Duplicate Entries..."},
    {1, "ScanDateFormats1", "Check Date Formats"},
    {1, "PostalCodeCount1", "Postal Code Count"},
    {2, "N5DigitZipCode1", "&5 Digit (Zip) Code"},
    {2, "N4DigitCodes1", "&4 Digit Codes"},
    {2, "N6DigitCodes1", "&6 Digit Codes"},
    {2, "N7DigitCodes1", "&7 Digit Codes"},
    {0, "Sort1", "&Sort"},
    {0, "Filters1", "F&ilters"},
    {1, "SetNewFilter1", "&Set New Filter", "", "SetFilterCMDClick"},
    {1, "EditCurrentFilter1", "&Edit Current Filter", "", "SetFilterCMDClick"},
    {1, "CancelCurrentFilter1", "&Cancel Current Filter", "", "CancelFilterCMDClick"},
    {1, "SepDT1", kSep},
    {1, "QuickFilter1", "&Quick Filter", "", "QuickFilterCMDClick"},
    {0, "GridConfiguration1", "&Grid", "", "GridConfiguration1Click"},
    {1, "PrintGrid1", "&Print Grid Contents"},
    {1, "SepDI1", kSep},
    {1, "ChangeFieldforthisColumn1", "&Change Field for this Column"},
    {1, "InsertFieldBeforethisColumn1", "&Insert Field Before this Column"},
    {1, "DeletethisColumn1", "&Delete this Column"},
    {1, "RestoreDefaultColumns1", "&Restore Default Columns"},
    {1, "SepDI2", kSep},
    {1, "EditGridCaption1", "&Edit Grid Caption"},
    {1, "RestoreDefaultGridCaptions1", "Restore Default &Grid Captions"},
    {1, "SepDI3", kSep},
    {1, "SavethisGridSetup1", "&Save this Grid Setup"},
    {1, "LoadNewGridSetup1", "&Load Grid Setup"},
    {1, "SepDI4", kSep},
    {1, "FreezeColumnLocations1", "&Freeze Column Positions", "", "", M::kCheckable | M::kChecked},
    {0, "Options2", "O&ptions"},
    {1, "EditCategoryList1", "Edit &Category List"},
    {1, "TitleList1", "Edit Pre&fix List"},
    {1, "CustomizeFieldNames1", "Customize Field &Names..."},
    {1, "AddressFormats2", "Address Formats...", "", "AddressFormats1Click"},
    {1, "SepDO1", kSep},
    {1, "Preferences2", "&Preferences...", "", "Preferences1Click"},
    {0, "View3", "&View", "", "View3Click"},
    {1, "ToolbarGlyphsOnly1", "Toolbar &Icons Only", "", "", kRadio},
    {1, "ToolbarCaptionsOnly1", "Toolbar &Captions Only", "", "", kRadio},
    {1, "ToolbarGlyphsandCaptions1", "Toolbar Icons &and Captions", "", "", kRadioOn},
    {1, "SepDV1", kSep},
    {1, "AlphaTabsVisible1", "Hide Alpha Tabs"},
    {0, "Tools2", "T&ools"},
    {1, "Calendar2", "C&alendar", "", "Calendar1Click"},
    {1, "Calculator2", "Calc&ulator", "", "Calculator1Click"},
    {1, "ColorScheme1", "Color Scheme", "", "ColorScheme1Click"},
    LKS_UPDATES_MENU(2, "DownloadAmericanEnglishDictionary1", "RevertToPreviousVersion2"),
    {0, "Help2", "&Help"},
    {1, "Contents2", "&Contents", "", "Contents1Click"},
    {1, "Search1", "&Search", "", "Search1Click"},
    {1, "AddressListHelp1", "&Address List Help", "", "EditorHelp1Click"},
    {1, "AddressGridHelp1", "Address &Grid Help"},
    {1, "SepDH1", kSep},
    {1, "WebZip4Verification2", "&Web Zip + 4 Verification", "", "WebZip4Verification1Click"},
    {1, "SepDH2", kSep},
    {1, "SupportviaInternet1", "Contact &Us", "", "SupportViaInternet1Click"},
    {1, "About2", "A&bout", "", "About1Click"},
};

// Rows that look like those of the Database table may lead elsewhere. NewRecord2 dispatches
// "NewAddressCMDClick" while NewRecord1 there dispatches "NewCMDClick".
// PrintLabelforCurrentRecord3 reuses the handler of its Database counterpart by naming it, but
// PrintEnvelopeForCurrentRecord3 names none and so gets its own,
// "PrintEnvelopeForCurrentRecord3Click". Check the handler column before merging or copying rows
// between tabs.
constexpr MenuItemSpec kAddressBookMenu[] = {
    {0, "File3", "&File"},
    {1, "CreateNewAddressBook1", "&Create New Address Book", "", "NewBookCMDClick"},
    {1, "OpenAddressBook1", "&Open Address Book", "", "OpenBookCMDClick"},
    {1, "SaveAddressBookAs1", "Sa&ve Address Book As"},
    {1, "DeleteAddressBook1", "&Delete an Address Book"},
    {1, "SepBF1", kSep},
    {1, "ImportfromOutlook981", "Import from Outlook98..."},
    {1, "AddressBookConversion1", "&Address Book Conversion..."},
    {2, "WrenfieldtoLarkspur1", "&Wrenfield to Larkspur"},
    {2, "LarkspurtoWrenfield1", "&Larkspur to Wrenfield"},
    {1, "ExportfromAddressBook1", "&Export from Address Book"},
    {1, "AddressBookReports1", "Address Book &Reports..."},
    {1, "SepBF2", kSep},
    {1, "BackupData2", "&Backup / Restore All Data", "", "BackupData1Click"},
    {1, "SepBF3", kSep},
    {1, "Exit5", "E&xit"},
    {0, "Tags2", "Ta&gs"},
    {1, "TagUntagCurrentRecord", "Tag / Untag &Current Record"},
    {1, "TaggAllRecords1", "&Tag All Records"},
    {1, "UntagAllRecords1", "&Untag All Records"},
    {1, "InvertTags1", "&Invert Tags"},
    {1, "SepBG1", kSep},
    {1, "DeleteAllTaggedrecords2", "&Delete All Tagged records"},
    {1, "SepBG2", kSep},
    {1, "SaveTaggedRecordstoNewAddressBook1", "&Save Tagged Records to New Address Book"},
    {1, "AppendTaggedRecordstoanExistingList1", "&Append Tagged Records to an Existing List"},
    {0, "Tasks2", "Tas&ks", "", "Tasks2Click"},
    {1, "NewRecord2", "&New Record", "", "NewAddressCMDClick"},
    {1, "DeleteRecord2", "&Delete Record", "", "DeleteBkCMDClick"},
    {1, "SepBK1", kSep},
    {1, "PrintEnvelopeForCurrentRecord3", "Print &Envelope For Current Record"},
    {1, "PrintLabelforCurrentRecord3", "Print Label for Current Record", "",
     "PrintLabelforCurrentRecord1Click"},
    {1, "WriteLetterforCurrentRecord3", "&Write Letter for Current Record", "",
     "WriteLetterforCurrentRecord1Click"},
    {1, "EmailCurrentRecord3", "Em&ail Current Record", "", "EmailCurrentRecord1Click"},
    {1, "EmailtoYourEmailClient1", "Start Email Message in Your Default Email Program"},
    {1, "SepBK2", kSep},
    {1, "DialCurrentRecord2", "Dial Current &Record", "", "VoicePhone2CMDClick"},
    {1, "CurrentBookAddresstoClipboard1", "Current Address to Clipboard"},
    {0, "Options3", "&Options"},
    {1, "TitleList3", "&Edit Prefix List", "", "TitleList1Click"},
    {1, "SepBO1", kSep},
    {1, "Preferences5", "&Preferences...", "", "Preferences1Click"},
    {0, "View4", "&View", "", "View4Click"},
    {1, "ToolbarGlyphsOnly2", "Toolbar &Icons Only", "", "", kRadio},
    {1, "ToolbarCaptionsOnly2", "Toolbar &Captions Only", "", "", kRadio},
    {1, "ToolbarGlyphsandCaptions2", "Toolbar Icons &and Captions", "", "", kRadioOn},
    {0, "Tools3", "&Tools"},
    {1, "ColorScheme3", "Color Scheme", "", "ColorScheme1Click"},
    LKS_UPDATES_MENU(3, "DownloadAmericanEnglishDictionary2", "ReverttoPreviousVersion3"),
    {0, "Help3", "&Help"},
    {1, "Contents3", "&Contents", "", "Contents1Click"},
    {1, "Search2", "&Search", "", "Search1Click"},
    {1, "AddressBookHelp1", "&Address Book Help"},
    {1, "SepBH1", kSep},
    {1, "WebZip4Verification3", "&Web Zip + 4 Verification", "", "WebZip4Verification1Click"},
    {1, "SepBH2", kSep},
    {1, "SupportviaInternet3", "Contact &Us", "", "SupportViaInternet1Click"},
    {1, "About3", "A&bout", "", "About1Click"},
};

// Three separate radio runs sit in this table: toolbar style, address justification and size
// system. Each has one row that starts checked, and each is ended by a row without kRadio:
// Configure1, Move1 and EditNoteList1. SepEO1 after the size rows doesn't end their run, because
// BuildMainMenu skips separators before it looks at groups.
constexpr MenuItemSpec kEnvelopesMenu[] = {
    {0, "File4", "&File"},
    {1, "PrintEnvelope1", "&Print Envelope", "", "PrintCMDClick"},
    {1, "PrintList1", "Print &List", "", "PrintListCMDClick"},
    {1, "PrintTags1", "Print &Tags", "", "PrintTagsCMDClick"},
    {1, "SepEF1", kSep},
    {1, "PrintSetup1", "Print &Setup", "", "PrintSetup1Click"},
    {1, "PrinterPaperSource1", "Printer Paper So&urce"},
    {1, "WrenfieldDefaultPrinter1", "&Envelope Default Printer"},
    {1, "UnprintableMarginReport1", "Unprintable &Margin Report", "",
     "UnprintableMarginReport1Click"},
    {1, "SepEF2", kSep},
    {1, "SElectAddReturnAddress1", "Select / &Add Return Address...", "", "ReturnCMDClick"},
    {1, "SelectAddRezizeLogo1", "Sele&ct / Add / Logo...", "", "LogoCMDClick"},
    {1, "SepEF3", kSep},
    {1, "Exit4", "E&xit"},
    {0, "Edit4", "&Edit"},
    {1, "ClearAddress1", "&Clear Address", "", "ClearCMDClick"},
    {1, "CopyAddresstoClipboard1", "Co&py Address to Clipboard"},
    {1, "PasteAddressfromClipboard1", "Paste &Address from Clipboard", "", "PasteCMDClick"},
    {1, "SepEE1", kSep},
    {1, "UpperCaseAddress1", "&UpperCase Address", "", "UpperCaseCMDClick"},
    {1, "LowerCaseAddress1", "&Lower Case Address", "", "LowerCaseCMDClick"},
    {1, "MixedCaseAddress1", "&Mixed Case Address", "", "MixedCaseCMDClick"},
    {0, "View2", "&View", "", "View2Click"},
    {1, "EnvelopePrintLog1", "&Envelope Print Log"},
    {1, "SepEV1", kSep},
    {1, "ToolbarGlyphsOnly3", "Toolbar &Icons Only", "", "", kRadio},
    {1, "ToolbarCaptionsOnly3", "Toolbar &Captions Only", "", "", kRadio},
    {1, "ToolbarGlyphsandCaptions3", "Toolbar Icons &and Captions", "", "", kRadioOn},
    {0, "Configure1", "Conf&igure"},
    {1, "AdjustEnvelopeText1", "Envelope &Text Margins"},
    {1, "CreateNewEnvelope1", "&Configure New Envelope"},
    {1, "ChangeEnvelopeName1", "Change Envelope &Name"},
    {1, "SepEC1", kSep},
    {1, "AddressFormats1", "Address Formats..."},
    {1, "Fonts2", "&Fonts"},
    {1, "SepEC2", kSep},
    {1, "LeftJustifyAddress1", "&Left Justify Address", "", "", kRadioOn},
    {1, "CenterJustifyAddress2", "Center &Justify Address", "", "", kRadio},
    {1, "RightJustifyAddress1", "&Right Justify Address", "", "", kRadio},
    {0, "Move1", "&Move"},
    {1, "MoveAddress2", "Move &Address", "", "MoveAddress1Click"},
    {1, "MoveReturnAddress2", "Move &Return Address", "", "MoveReturnAddress1Click"},
    {1, "MoveLogo2", "Move &Logo", "", "MoveLogo1Click"},
    {1, "MoveNoteField1", "Move &Note", "", "MoveNote1Click"},
    {1, "MoveBarcode2", "Move &Barcode", "", "MoveBarcode1Click"},
    {1, "ResizeLogo2", "R&esize Logo", "", "ResizeLogo1Click"},
    {1, "SepEM1", kSep},
    {1, "RestoreDefaultPositions1", "Restore &Default Positions"},
    {1, "OutlineTextAreas2", "&Outline Text Areas", "", "OutlineTextAreas1Click"},
    {0, "EnvelopeFeed1", "Envelo&pe Feed"},
    {1, "EnvelopeFeedMethods", "&Envelope Feed Methods..."},
    {1, "EnvelopeFeedAdjust1", "&Feed Adjustments..."},
    {0, "Layouts1", "La&youts"},
    {1, "SavecurrentLayout1", "&Save Current Layout"},
    {1, "LoadLayoutforthisEnvelope1", "&Load Layout for Current Envelope"},
    {0, "Options4", "&Options"},
    {1, "USASizes1", "Use &US Sizes", "", "", kRadioOn},
    {1, "MetricSizes1", "Use &Metric Sizes", "", "", kRadio},
    {1, "SepEO1", kSep},
    {1, "EditNoteList1", "Edit &Note List"},
    {1, "EditTitleList1", "Edit &Prefix List", "", "TitleList1Click"},
    {1, "SepEO2", kSep},
    {1, "Preferences3", "P&references...", "", "Preferences1Click"},
    {0, "Macros2", "Mac&ros"},
    {1, "RecordMacro2", "&Record Macro", "", "RecordMacro1Click"},
    {1, "PlayMacro2", "&Play Macro", "", "PlayMacro1Click"},
    {0, "Tools4", "&Tools"},
    {1, "Calendar3", "C&alendar", "", "Calendar1Click"},
    {1, "Calculator3", "Calc&ulator", "", "Calculator1Click"},
    {1, "ColorScheme5", "Color Scheme", "", "ColorScheme1Click"},
    LKS_UPDATES_MENU(4, "DownloadAmericanEnglishDictionary3", "ReverttoPreviousVersion4"),
    {0, "Help4", "&Help"},
    {1, "MenuItem14", "&Contents", "", "Contents1Click"},
    {1, "Search3", "&Search", "", "Search1Click"},
    {1, "EnvelopeHelp1", "&Envelope Help", "", "EditorHelp1Click"},
    {1, "SepEH1", kSep},
    {1, "WebZip4Verification4", "&Web Zip + 4 Verification", "", "WebZip4Verification1Click"},
    {1, "SepEH2", kSep},
    {1, "SupportviaInternet4", "Contact &Us", "", "SupportViaInternet1Click"},
    {1, "About4", "&About", "", "About1Click"},
};

// USAsizes2 and MetricSizes2 spell out "USASizes1Click" and "MetricSizes1Click", the names that
// HandlerName derives for USASizes1 and MetricSizes1 in the Envelopes table. Renaming those
// Envelopes rows would change their derived handlers and split the pairs, while the rows here
// would keep the old names. MenuItem48 has no handler text, so its name alone decides what is
// dispatched: "MenuItem48Click".
constexpr MenuItemSpec kLabelsMenu[] = {
    {0, "File5", "&File"},
    {1, "PrintSetup2", "&Print Setup", "", "PrintSetup1Click"},
    {1, "UnprintableMarginReport2", "&Unprintable Margin Report", "",
     "UnprintableMarginReport1Click"},
    {1, "SepLF1", kSep},
    {1, "Exit3", "E&xit"},
    {0, "Configure2", "Conf&igure"},
    {1, "AdjustLabelText1", "&Set Text Margins..."},
    {1, "ChangeLabelLayout1", "&Configure new label Sheet..."},
    {1, "MiniLabelSheetFeedOptions1", "&Mini Label Sheet Feed Options..."},
    {1, "SepLC1", kSep},
    {1, "AddressFormats3", "Address Formats...", "", "AddressFormats1Click"},
    {1, "MenuItem48", "Fon&ts"},
    {0, "Options5", "&Options"},
    {1, "USAsizes2", "Use &US Sizes", "", "USASizes1Click", kRadioOn},
    {1, "MetricSizes2", "Use &Metric Sizes", "", "MetricSizes1Click", kRadio},
    {1, "TitleList2", "&Edit Prefix List", "", "TitleList1Click"},
    {1, "SepLO1", kSep},
    {1, "Preferences4", "&Preferences...", "", "Preferences1Click"},
    {0, "Macros3", "Mac&ros"},
    {1, "RecordMacro3", "&Record Macro", "", "RecordMacro1Click"},
    {1, "PlayMacro3", "&Play Macro", "", "PlayMacro1Click"},
    {0, "Tools5", "&Tools"},
    {1, "ColorScheme4", "Color Scheme", "", "ColorScheme1Click"},
    LKS_UPDATES_MENU(5, "DownloadAmericanEnglishDictionary4", "ReverttoPreviousVersion5"),
    {0, "Help5", "&Help"},
    {1, "MenuItem50", "&Contents", "", "Contents1Click"},
    {1, "MenuItem51", "&Search", "", "Search1Click"},
    {1, "LabelHelp1", "Selecting &Labels Help", "", "EditorHelp1Click"},
    {1, "SepLH1", kSep},
    {1, "WebZip4Verification5", "&Web Zip + 4 Verification", "", "WebZip4Verification1Click"},
    {1, "SepLH2", kSep},
    {1, "MenuItem52", "Contact &Us", "", "SupportViaInternet1Click"},
    {1, "MenuItem53", "&About", "", "About1Click"},
};

#undef LKS_UPDATES_MENU

// BuildMainMenu relies on this test to leave a row out of all action handling, so a row it matches
// has its shortcut, handler and flags ignored.
bool IsSeparator(const MenuItemSpec& item) {
    // Wrapping one side in a string_view makes this compare characters; two bare const char*
    // values would compare addresses, which need not match for equal literals.
    return std::string_view(item.caption) == kSep;
}

}  // namespace

// Gives the name to dispatch for a clickable row. An explicit handler wins; otherwise the name
// comes from the row's own name plus "Click". Undo1 has no handler text and yields "Undo1Click",
// while Calendar2 names "Calendar1Click" and so shares it with Calendar1. Renaming a row without
// handler text therefore also changes what it dispatches. BuildMainMenu calls this for leaf rows
// only; menus use the raw handler field, so an empty one means no call at all.
std::string MenuItemSpec::HandlerName() const {
    // Null and empty both count as "not given", and the null test has to come first because the
    // second test reads through the pointer.
    if (handler != nullptr && *handler != '\0') return handler;
    return std::string(name) + "Click";
}

// Returns a view onto one of the constant tables, with its length taken from the array, so rows
// can be added or removed without updating a count. The tables have static storage, so the span
// stays valid for the whole run and nobody has to free anything.
std::span<const MenuItemSpec> MainMenuItems(MainTab tab) {
    // There is no default case, which lets compilers that check enum switches warn when a new tab
    // has no table here.
    switch (tab) {
        case MainTab::Documents:
            return kDocumentsMenu;
        case MainTab::Database:
            return kDatabaseMenu;
        case MainTab::AddressBook:
            return kAddressBookMenu;
        case MainTab::Envelopes:
            return kEnvelopesMenu;
        case MainTab::Labels:
            return kLabelsMenu;
    }
    // Reached only by a value that none of the cases names, such as an integer cast out of range.
    // The empty span makes both callers do nothing: MainMenuTabOf finds no match in it and
    // BuildMainMenu returns empty lists.
    return {};
}

// Finds the tab by a linear search through every table in tab order, returning at the first hit.
// The match is exact and case-sensitive, so "Exit1" doesn't find "EXit1". Menu titles and
// separators are rows too and can be found by name. Keep names unique across tabs: a name used
// twice would always resolve to the tab with the lower number.
std::optional<MainTab> MainMenuTabOf(std::string_view name) {
    // Casting the counter to MainTab relies on the enumerators running from 0 to kMainTabCount - 1
    // without gaps. A tab beyond that count would have a menu but never be found here.
    for (int tab = 0; tab < kMainTabCount; ++tab)
        for (const MenuItemSpec& item : MainMenuItems(static_cast<MainTab>(tab)))
            if (name == item.name) return static_cast<MainTab>(tab);
    // An unknown name gives an empty optional, so callers must test the result before using it as
    // a tab.
    return std::nullopt;
}

// Strips the mnemonic markers from a menu caption, following Qt's rule that "&" marks the next
// character and "&&" stands for a literal ampersand. "E&xit" becomes "Exit", and "Configuration &&
// Data..." becomes "Configuration & Data...". Empty input gives an empty string.
QString PlainCaption(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the marker and lets the next line copy whatever follows it without looking at it
        // again. For "&&" that is the second ampersand, so one of the pair survives. The bounds
        // check keeps a lone "&" at the very end: there is nothing after it to step to, so it is
        // copied as it is.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        plain += caption[i];
    }
    return plain;
}

// Builds the menus in a single pass, using the depth of each row and of the row after it. The
// menus, leaf actions and radio groups are children of owner, which deletes them; the lists in the
// result only point at them and must not outlive it. built.menus holds top-level menus and
// submenus alike in table order, while built.barActions holds just what belongs on the bar.
// Nothing is attached to a menu bar here, so the caller has to add those actions. Calling it twice
// for the same owner creates a second set with the same object names.
BuiltMainMenu BuildMainMenu(MainTab tab, QWidget& owner, const MenuDispatch& dispatch) {
    BuiltMainMenu built;
    const std::span<const MenuItemSpec> items = MainMenuItems(tab);
    // The open menu at each depth; items of depth d go into menus[d - 1].
    std::array<QMenu*, 3> open{};
    QActionGroup* group = nullptr;  // the radio group the next radio item joins
    // An index is used because deciding what a row becomes needs a look at the next one.
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemSpec& item = items[i];
        // A row is a menu exactly when the next row is deeper. In the Documents table File1 (depth
        // 0) is followed by New1 (1) and becomes a menu, and RecentFiles1 (1) is followed by Hist0
        // (2) and becomes a submenu. Hist9 (2) is followed by SepF1 (1) and stays an action. The
        // last row has no successor, and the size check stops the read past the end.
        const bool hasChildren = i + 1 < items.size() && items[i + 1].depth > item.depth;
        // Depth may grow by only one from a row to the next. A jump from 0 to 2 would read
        // open[1], which is either null, sending the item to the bar, or still a submenu of an
        // earlier menu, which would take the item in.
        QMenu* parent = item.depth > 0 ? open[item.depth - 1] : nullptr;

        // Must come before the action code, which would otherwise turn the "-" row into a
        // clickable item with a derived handler. Leaving early also leaves the current radio group
        // untouched.
        if (IsSeparator(item)) {
            // The parent menu creates and owns the separator action. The object name is set so
            // that a single separator can be looked up later; a separator at depth 0 has no menu
            // to go into and is dropped.
            if (parent != nullptr) parent->addSeparator()->setObjectName(item.name);
            continue;
        }
        QAction* action = nullptr;
        // Both branches set action, so the naming, shortcut, flag and placement steps further down
        // treat a menu title and a leaf alike.
        if (hasChildren) {
            auto* menu = new QMenu(QString::fromUtf8(item.caption), &owner);
            // The suffix keeps the menu apart from its title action, which gets the bare row name
            // below: for File1 the QMenu is "File1Menu" and the action is "File1".
            menu->setObjectName(QString(item.name) + "Menu");
            // Replaces the previous menu of this depth, so later, deeper rows go into the new one.
            // Deeper slots are not cleared: after Edit1 takes open[0], open[1] still points at the
            // Recent Files submenu. Undo1 at depth 1 reads only open[0], so this does no harm
            // while depth grows one step at a time. With three slots, a row that has children can
            // be at depth 2 at most.
            open[item.depth] = menu;
            built.menus.push_back(menu);
            // This action stands for the menu in its parent and belongs to the menu. Hiding it
            // hides the whole submenu, which is how kHidden works on ReopenaDatabase1.
            action = menu->menuAction();
            // Uses the field itself and not HandlerName, so a menu without handler text, such as
            // Import2, gets no derived "Import2Click" and stays silent when opened. The field must
            // not be null, since a std::string is built from it directly.
            const std::string handler = item.handler;
            if (!handler.empty()) {
                // aboutToShow comes before the menu is displayed, on every opening, so a handler
                // such as "View1Click" can still adjust the items in time. The true argument tells
                // dispatch that a menu is opening and not that an item was chosen. The lambda
                // holds its own copies of dispatch and the handler name, so the caller's function
                // object may go away, but anything that object refers to must live as long as the
                // menu.
                QObject::connect(menu, &QMenu::aboutToShow, menu,
                                 [dispatch, handler, action] { dispatch(handler, action, true); });
            }
        } else {
            action = new QAction(QString::fromUtf8(item.caption), &owner);
            const std::string handler = item.HandlerName();
            // Passing the action itself matters where rows share a handler: Hist0 to Hist9 all
            // dispatch "MRUitemClick", and the action is the only argument that differs. With the
            // action as context object, the connection ends when the action is destroyed. The
            // lambda ignores the checked state that triggered carries, so a handler has to read it
            // from the action.
            QObject::connect(action, &QAction::triggered, action,
                             [dispatch, handler, action] { dispatch(handler, action, false); });
        }
        action->setObjectName(item.name);
        // An empty string means no shortcut; the pointer is read without a null test, so it must
        // always point at a string. Only this field binds a key: the "Ctrl+Shift+F" in the caption
        // of FontDialogCtrlShiftF1 is just text.
        if (*item.shortcut != '\0')
            action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
        // Comes before setChecked because only a checkable action can show a check mark.
        if (item.flags & MenuItemSpec::kCheckable) action->setCheckable(true);
        // Sets the starting state without running any handler: setChecked emits toggled, while the
        // connection above listens to triggered.
        if (item.flags & MenuItemSpec::kChecked) action->setChecked(true);
        if (item.flags & MenuItemSpec::kHidden) action->setVisible(false);
        // Neighbouring radio rows share one group, which the first of them creates. For
        // NormalView1, NormalwPageBreaks1 and LayoutView1 the first makes the group and the other
        // two join it, so choosing one clears the others.
        if (item.flags & MenuItemSpec::kRadio) {
            // Only the row that opens a run decides whether the choice can be cleared. kClearable
            // on a later row of the same run has no effect, so it has to be on the first one, as
            // on ReformatEachLetter1.
            if (group == nullptr) {
                group = new QActionGroup(&owner);
                // A checked item of the merge pair unchecks itself when clicked again.
                if (item.flags & MenuItemSpec::kClearable)
                    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            // By now the action already has its check state, so a row marked kRadioOn enters the
            // group as its current choice.
            group->addAction(action);
        } else {
            // Any row without kRadio ends the run, menu titles included, so the next radio row
            // starts a new group. Separators never get here: two radio sets with nothing but a
            // separator between them would become one group, and choosing in one would clear the
            // other.
            group = nullptr;
        }

        // Adding a submenu's title action to the parent places the submenu there, just as addMenu
        // would, so one call serves submenus and leaves. Rows without a parent are kept in table
        // order for the bar, among them childless ones such as Sort1.
        if (parent != nullptr)
            parent->addAction(action);
        else
            built.barActions.push_back(action);
    }
    return built;
}

}  // namespace lks::shell
