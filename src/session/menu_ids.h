// The ids of the main window's menu (resources/menus/30001.menu) and toolbar
// (resources/menus/30101.toolbar): every id of those files has one name here,
// and code names a menu entry or toolbar button only through these constants.
// A test reads this file and the resources and fails when they disagree.
//
// Names: k<What>Popup for a popup, k<What>Item for a menu item, k<What>Button
// for a toolbar button. Where two entries run one command they keep their own
// names (kPrintGraphItem, kCurrentGraphPrintItem, kPrintGraphButton).
#pragma once

namespace tervalix {

// The resources themselves.
inline constexpr int kMainMenu = 30001;
inline constexpr int kMainToolbar = 30101;

// File
inline constexpr int kFilePopup = 40002;
inline constexpr int kReadDataPopup = 40023;
inline constexpr int kReadNativeItem = 40024;  // the import converters' items go before it
inline constexpr int kWriteDataPopup = 40025;
inline constexpr int kWriteCsvItem = 40028;
inline constexpr int kWriteNativeItem = 40027;  // the export converters' items go before it
inline constexpr int kSummaryBooksItem = 40063;
inline constexpr int kResetItem = 40029;
inline constexpr int kFileChangeFolderItem = 40007;
inline constexpr int kFileRunBatchItem = 40005;
inline constexpr int kQueueBatchJobsItem = 40061;
inline constexpr int kExitItem = 40006;

// Mode (renamed "Algorithm" at start-up): its first item, then the rows of
// the algorithm table.
inline constexpr int kAlgorithmPopup = 40031;
inline constexpr int kFirstAlgorithmItem = 40032;

// Results
inline constexpr int kResultsPopup = 40008;
inline constexpr int kLogFilePopup = 40009;
inline constexpr int kViewLogItem = 40016;
inline constexpr int kRenameLogItem = 40021;
inline constexpr int kPrintLogItem = 40022;
inline constexpr int kAnswersPopup = 40055;
inline constexpr int kViewAnswersItem = 40056;
inline constexpr int kRenameAnswersItem = 40057;
inline constexpr int kPrintAnswersItem = 40058;
inline constexpr int kHistoryPopup = 40017;
inline constexpr int kViewHistoryItem = 40018;
inline constexpr int kRenameHistoryItem = 40019;
inline constexpr int kPrintHistoryItem = 40020;
inline constexpr int kCurrentGraphPopup = 40047;
inline constexpr int kViewGraphSourceItem = 40048;
inline constexpr int kCurrentGraphSaveAsPopup = 40049;
inline constexpr int kCurrentGraphAsciiItem = 40050;
inline constexpr int kCurrentGraphClipboardItem = 40052;
inline constexpr int kCurrentGraphPostScriptItem = 40053;
inline constexpr int kCurrentGraphWmfItem = 40054;
inline constexpr int kCurrentGraphPrintItem = 40051;

// Tools
inline constexpr int kToolsPopup = 40001;
inline constexpr int kSpreadsheetItem = 40062;
inline constexpr int kEditTextFileItem = 40012;
inline constexpr int kPrintTextFileItem = 40013;
inline constexpr int kCommandShellItem = 40004;
inline constexpr int kToolsChangeFolderItem = 40003;
inline constexpr int kToolsRunBatchItem = 40033;
inline constexpr int kCalculatorItem = 40014;

// Data_Select: its first item, then one item a loaded data set.
inline constexpr int kDataSelectPopup = 40026;
inline constexpr int kFirstDataSetItem = 40030;

// Graphics
inline constexpr int kGraphicsPopup = 40035;
inline constexpr int kLoadGraphItem = 40038;
inline constexpr int kNextGraphItem = 40045;
inline constexpr int kPreviousGraphItem = 40046;
inline constexpr int kEditGraphSourceItem = 40037;
inline constexpr int kPrintGraphItem = 40042;
inline constexpr int kGraphSaveAsPopup = 40036;
inline constexpr int kGraphAsciiItem = 40040;
inline constexpr int kGraphClipboardItem = 40041;
inline constexpr int kGraphPostScriptItem = 40043;
inline constexpr int kGraphRasterItem = 40059;
inline constexpr int kGraphWmfItem = 40044;
inline constexpr int kEditGraphInitItem = 40039;  // the graph-option items follow it

// Help (the popup itself carries no id)
inline constexpr int kBeginHereItem = 40064;
inline constexpr int kHelpFilesItem = 40010;
inline constexpr int kHomePageItem = 40034;

// Toolbar
inline constexpr int kOpenGraphButton = 40102;
inline constexpr int kPreviousGraphButton = 40109;
inline constexpr int kNextGraphButton = 40101;
inline constexpr int kSaveGraphButton = 40103;
inline constexpr int kClipboardButton = 40104;
inline constexpr int kCommandPromptButton = 40105;
inline constexpr int kPrintGraphButton = 40108;
inline constexpr int kExitButton = 40107;

}  // namespace tervalix
