// Command identifiers shared by the menu, the toolbar, the accelerators and
// the views. The numbers are the program's resource identifiers; scripts and
// tests name commands by them.
#pragma once

namespace koru::app {

enum CommandId : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_DIRECT = 57608,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_EDIT_COPY = 57634,
  ID_EDIT_FIND = 57636,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,

  ID_NEXT_DOCUMENT = 32774,
  ID_PREVIOUS_DOCUMENT = 32775,
  ID_NEXT_HIGHLIGHT = 32776,
  ID_PREVIOUS_HIGHLIGHT = 32777,
  ID_SEARCH_SCREEN = 32778,
  ID_RESULT_LIST = 32779,
  ID_SEARCH = 32791,
  ID_RESET = 32792,
  ID_HELP_CONTENTS = 32793,
  ID_HELP_PREFACE = 32794,
  ID_TABLE_OF_CONTENTS = 32796,
  ID_HELP_REVIEWERS = 32797,
  ID_HELP_CREDITS = 32798,

  // The reader's own commands beyond the resource table.
  ID_ZOOM_IN = 32800,
  ID_ZOOM_OUT = 32801,
  ID_ZOOM_RESET = 32802,
};

// Child-window identifiers of the views: the active view always carries the
// first-pane identifier; the others keep the ones they were created with or
// were handed at a switch.
enum ViewId : int {
  AFX_IDW_PANE_FIRST = 0xE900,
  IDW_SEARCH_FORM = 0xE901,
  IDW_RESULT_LIST = 0xE902,
  IDW_DOCUMENT_PANE = 0xE903,
};

// Private message that switches the frame to the document pane.
inline constexpr int WM_SHOW_DOCUMENT_PANE = 0x694;

}  // namespace koru::app
