#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"

namespace lks::shell {

using platform::Color;

// Proxy of the update download (section "PROXY").
struct TProxyRec {
    std::string ProxyServer;
    std::string ProxyPort = "80";
    bool UseProxy = false;
};

// The program-wide variables: folders and file names, run-time state, the colours of the
// colour scheme, and one variable per setting of the settings file with its built-in value.
// One instance is owned by the program and handed to whatever reads or changes them; only
// the user-interface thread touches it. Folder variables end with "/" once set.
struct Globals {
    // --- Folders ---
    std::string ProgramDir;
    std::string ConfigDir;
    std::string LayoutsDir;
    std::string TemplateDir;
    std::string FiltersDir;
    std::string DataDir;  // also ADDRESS FILE "Data Directory"
    std::string LogosDir;
    std::string LocDataDir;
    std::string FaxBooksDir;
    std::string AddBooksDir;  // also ADDRESS BOOKS "Data Directory"
    std::string EmailBooksDir;
    std::string ReportsDir;
    std::string FaxArchiveDir;
    std::string MacrosDir;
    std::string LastVerDir;
    std::string LabelDataDir;
    std::string ExportDir;       // DIRECTORIES "Export Directory"
    std::string EditorDir;       // DIRECTORIES "Editor Directory"
    std::string BackupTableDir;  // ADDRESS FILE "Backup Table Dir"

    // --- Files (full names) ---
    std::string ConfigDirLocFile;
    std::string SettingsFileName;
    std::string PlacementFile;
    std::string AddressFileName;      // ADDRESS FILE "Address File Name"
    std::string AddressBookFileName;  // ADDRESS BOOKS "Address Book Name"
    std::string PrefixesFile;
    std::string CategoriesFile;
    std::string NoteListFile;
    std::string EnvelopeTypeFileName;
    std::string PasswordFile;
    std::string PaintProgram;  // LOGO FILE "Logo Edit Prog Name"
    std::string LogoFileName;  // LOGO FILE "Logo File Name"

    // --- Run-time state ---
    std::vector<std::string> CurrentAddress;
    std::vector<std::string> CurrentReturnAddress;
    bool PasswordRequired = false;
    bool BdeMissing = false;
    bool ZipDataPresent = false;
    bool UseInternationalCharSet = false;
    bool QuickFilterActive = false;
    std::int32_t EnvelopePreviewScale = 52;
    // The paper code label sheets print on (1 letter, 5 legal, 9 A4; others leave the
    // printer's paper alone); shared by mailing and office labels, not stored.
    int LabelPaperSize = 1;
    // Raised while SetCheckedQuietly sets a check box; its click handler then does nothing.
    bool QuietCheck = false;
    // Raised when a restore wrote the settings file: the restored file stands, and the
    // program's closing writes of what it held in memory are left out.
    bool SettingsFileRestored = false;

    // --- Colour scheme (set by the "ColorScheme" setting) ---
    Color GridTitleColor = platform::colors::kAqua;
    Color GridTitleFontColor = platform::colors::kNavy;
    Color RecordViewColor = platform::colors::kBlue;
    Color PanelColor = platform::colors::kBlack;
    Color PageControlColor = platform::colors::kBtnFace;
    Color TabActiveColor = platform::colors::kBtnFace;
    Color TabInactiveColor = platform::colors::kGray;
    Color GradientBeginColor = platform::colors::kBlue;
    Color GradientEndColor = platform::colors::kBlack;

    // --- Settings of the settings file, in the order they are read at start-up ---
    std::uint8_t EnvelopeFeedMethod = 0;          // ENVELOPE FEED "EnvelopeFeed"
    std::string DefaultPrinterName;               // PRINTER "Default Printer"
    std::int32_t DefaultPaperSource = -10000;     // PRINTER "Default Paper Source"
    std::string DefaultReturnAddress;             // RETURNADDRESS "DEFAULT"
    std::uint8_t CurrentEnvelopeNumber = 1;       // WHICH ENVELOPE "WHICH ENVELOPE"
    bool PrintBarcode = false;                    // ENVELOPE DEFAULTS "Print Barcode"
    bool PrintReturnAddress = true;               // ENVELOPE DEFAULTS "Print Return Address"
    bool PrintLogo = true;                        // ENVELOPE DEFAULTS "Print Logo"
    std::string FaxBookName = "FAXBOOK.FBK";      // FAX BOOK "Mem Fax Phone Book"
    std::string EmailBookName = "EMAILBOOK.EBK";  // EMAIL BOOK "Mem Email Phone Book"
    std::string CardFileName;                     // CARD FILE "Card File Name"
    std::string LastGridPrintingTitle;            // PREFRENCES "Last Grid Printing Title"
    std::string CustomEnvelopeName;               // ENVELOPE DEFAULTS "Custom Envelope Name"
    std::uint8_t AddressActiveFormat = 3;         // ADDRESS FILE "Address Active Format"
    bool DialOne = false;                         // PHONE NUMBERS "Dial 1"
    bool StripLocalAreaCode = false;              // PHONE NUMBERS "Strip Local Area Code"
    std::string LocalAreaCode;                    // PHONE NUMBERS "Local Area Code"
    std::uint8_t SortKey = 1;                     // ADDRESS FILE "Sort Key"
    bool RotateEnvelope180 = false;               // PREFERENCES "Rotate 180 Degrees"
    std::uint8_t ShiftEnvelope = 0;               // PREFERENCES "Shift Envelope"
    bool MetricMode = false;                      // PREFERENCES "Metric Mode"
    std::string DefaultLetterhead;                // PREFERENCES "DefaultLetterhead"
    std::string DefaultEnvelopeNote;              // PREFERENCES "Default Envelope Note"
    std::uint8_t UpdateReferenceDate = 0;         // PREFERENCES "Update Reference Date"
    std::uint8_t MiniLabelFeed = 3;               // PREFERENCES "Mini Label Feed"
    std::string BusinessCaption;                  // ENVELOPE CAPTIONS "Business Caption"
    std::string DLCaption;                        // ENVELOPE CAPTIONS "DL Caption"
    std::string PersonalCaption;                  // ENVELOPE CAPTIONS "Personal Caption"
    std::string C5Caption;                        // ENVELOPE CAPTIONS "C5 Caption"
    std::string CatalogCaption;                   // ENVELOPE CAPTIONS "Catalog Caption"
    std::string C6Caption;                        // ENVELOPE CAPTIONS "C6 Caption"
    std::string InvitationCaption;                // ENVELOPE CAPTIONS "Invitation Caption"
    std::string C7Caption;                        // ENVELOPE CAPTIONS "C7 Caption"
    bool WarnForBackUpData = false;               // PREFERENCES "Warn for Back Up Data"
    bool UsePreviousCategory = false;             // PREFERENCES "Use Previous Category"
    bool UsePreviousCityStateZip = false;         // PREFERENCES "Use Previous City State Zip"
    bool WarnTextOverflow = true;                 // PREFERENCES "Warn for Text Overflow"
    bool ConfirmEnvelopePrint = true;             // PREFERENCES "Confirm Envelope Print"
    bool ConfirmLabelPrint = true;                // PREFERENCES "Confirm Label Print"
    bool SmallBarCodeOnLabels = true;             // PREFERENCES "Small Bar Code on Labels"
    bool UpdateRefDateOnEdit = false;             // PREFERENCES "Update RefDate On Edit"
    bool ShiftReturnForLogo = true;               // PREFERENCES "Shift Return Address for Logo"
    bool PrintBlankAddressLines = false;          // PREFERENCES "Print Blank Address Lines"
    std::uint8_t ColorScheme = 1;                 // PREFERENCES "ColorScheme"
    // PREFERENCES "Envelope Address Justification": 0 left, 1 right, 2 centred.
    std::uint8_t EnvelopeAddressJustification = 0;
    bool MatchAllWhenFiltering = true;         // PREFERENCES "Match All When Filtering"
    std::string FaxDriverName;                 // FAX DRIVER "Fax Driver Name"
    bool WrapTextToWindow = false;             // FORMATTING "Wrap Text to Window"
    bool MainToolBar = true;                   // VIEW OPTIONS "Main Tool Bar"
    bool FormatToolBar = true;                 // VIEW OPTIONS "Format Tool Bar"
    bool Ruler = true;                         // VIEW OPTIONS "Ruler"
    bool StatusBar = true;                     // VIEW OPTIONS "Status Bar"
    bool ShowHints = true;                     // VIEW OPTIONS "Show Hints"
    bool ToolBarAppearance = true;             // VIEW OPTIONS "Tool Bar Appearance"
    bool ShowDatabaseBookLabel = true;         // VIEW OPTIONS "Show Database - Address Book Label"
    bool ShowAlphaTabs = true;                 // VIEW OPTIONS "Show Alpha Tabs"
    bool ShowDatabaseSamplePopup = true;       // VIEW OPTIONS "Show Database Sample Popup "
    std::uint8_t DocumentViewMode = 1;         // VIEW OPTIONS "Document View Mode"
    bool ShowFormattingSymbols = false;        // VIEW OPTIONS "Show Formatting Symbols"
    std::int32_t GridPrintRows = 40;           // OPTIONS "Grid Print Rows"
    std::int32_t EmailConnections = 3;         // OPTIONS "Email Conections"
    std::int32_t EmailTimeOut = 60;            // OPTIONS "Email TimeOut", seconds
    bool ConfirmPrinting = true;               // OPTIONS "Confirm Printing"
    bool ConfirmSavedFile = true;              // OPTIONS "Confirm Saved File"
    bool LoadLastDocument = true;              // OPTIONS "Load Last Document"
    std::string LastFileName;                  // OPTIONS "Last File Name"
    bool AutomaticZipLookup = true;            // OPTIONS "Automatic Zip Code Lookup"
    bool SpellStartingPoint = true;            // SPELL CHECK "Starting Point"
    bool LiveSpellCheck = true;                // SPELL CHECK "Live Spell Check"
    std::int32_t StartupTab = 0;               // OPTIONS "Start up Tab"
    std::int32_t MailLabelGrid = 0;            // OPTIONS "Mail Label Grid"
    bool CommaAfterCity = false;               // OPTIONS "Comma After City"
    bool PeriodAfterInitial = false;           // OPTIONS "Period After Initial"
    bool HumanReadableBarCode = true;          // OPTIONS "Human Readable BarCode"
    bool UseDeliveryPoint = true;              // OPTIONS "Use Delivery Point In Barcode"
    bool UseBuiltInPhoneDialer = false;        // OPTIONS "Use Built In Phone Dialer"
    std::string DialerPrepend;                 // OPTIONS "Built In Phone Dialer pre-pend"
    bool LogEnvelopeJobs = true;               // OPTIONS "Log Envelope Print Jobs"
    std::int32_t MaxLogEnvelopeEntries = 100;  // OPTIONS "Max Log Envelope Entries"
    bool LogFaxPrintJobs = true;               // OPTIONS "Log Fax Print Jobs"
    std::int32_t MaxFaxLogLines = 200;         // OPTIONS "Max Fax Log Lines"
    bool LogEmailPrintJobs = true;             // OPTIONS "Log Email Print Jobs"
    std::int32_t MaxEmailLogLines = 200;       // OPTIONS "Max Email Log Lines"
    bool AddressTitleOnLabels = false;         // OPTIONS "Address Title on Labels"
    bool ReturnAddressTitleOnLabels = false;   // OPTIONS "Return Address Title on Labels"
    std::string AddressHeading = "To:";        // OPTIONS "Address Heading"
    std::string ReturnAddressHeading = "From:";  // OPTIONS "Return Address Heading"
    bool SaveLabelHeadingSettings = false;       // OPTIONS "Save Label Heading Settings"
    bool CenterLabelHorizontally = false;        // OPTIONS "Center Label Horizontally"
    bool CenterLabelVertically = false;          // OPTIONS "Center Label Vertically"
    bool SaveLabelCenteringSettings = false;     // OPTIONS "Save Label Centering Settings"
    std::uint8_t WhenToUseCurrentAddress = 1;    // OPTIONS "When to Use Current Address"
    std::uint8_t WhenShowEmailLog = 0;           // OPTIONS "When to Show Email Log"
    std::uint8_t WhenShowFaxLog = 0;             // OPTIONS "When to Show Fax Log"
    std::uint8_t WhichFaxMethod = 2;             // OPTIONS "Which Fax Method"
    std::int32_t DefaultLabelSize = -1;          // OPTIONS "Default Label Size"
    std::uint8_t DatabaseKind = 0;               // OPTIONS "Using Standard Database"
    bool DatabaseMode = true;                    // OPTIONS "DatabaseMode"
    bool PathSpecified = false;                  // OPTIONS "Path Specified"
    std::int32_t CopyMode = 0;                   // OPTIONS "Database to Copy Mode"
    std::int32_t DescriptionFields = 0;          // OPTIONS "Database to Copy Descr Fields"
    bool StartMaximized = false;                 // OPTIONS "Start Maximized"
    std::int32_t LastPrintPreviewZoom = 35;      // OPTIONS "Last Print Preview Zoom"
    std::int32_t MaximumLogosToShow = 160;       // OPTIONS "Maximum Logos To Show"
    std::uint16_t DesiredFaxBaud = 9600;         // OPTIONS "Desired Fax Baud"
    std::uint8_t EntryEditsCharCase = 0;         // OPTIONS "Entry Edits Char Case"
    std::int32_t InternationalCharSet = 0;       // OPTIONS "International Character Set"
    bool UseStorePrn = true;                     // PRINT OPTIONS "Use Storprn Object"
    std::uint8_t MailLabelToolBar = 2;           // OPTIONS "Mail Label Tool Bar"
    std::uint8_t UtilityLabelToolBar = 2;        // OPTIONS "Utility Label Tool Bar"
    std::uint8_t DatabaseTabToolBar = 2;         // OPTIONS "Database Tab Tool Bar"
    std::uint8_t AddressBookTabToolBar = 2;      // OPTIONS "Address Book Tab Tool Bar"
    std::uint8_t EnvelopeTabToolBar = 2;         // OPTIONS "Envelope Tab Tool Bar"
    std::string CoverSheetFileName;              // OPTIONS "Fax CoverSheet FileName"
    std::uint8_t EnvelopeNoteOperation = 0;      // OPTIONS "Envelope Note Operation"
    // MAIN FORM "Window State": 0 normal, 1 minimised, 2 maximised.
    std::uint8_t WindowState = 0;

    // --- Settings read and written outside the start-up load ---
    TProxyRec ProxySettings;             // section "PROXY"
    std::uint8_t ReportNoteOption = 1;   // REPORT FORMATTING "Note Print Options"
    bool ReportPrintBlankLines = false;  // REPORT FORMATTING "Print Blank Lines"
    bool ReportTwoPerPage = false;       // REPORT FORMATTING "Two Records per Page"
    bool ReportTaggedOnly = false;       // REPORT FORMATTING "Print Tagged Records Only"
};

}  // namespace lks::shell
