#pragma once

// Command ids of the menus, the toolbar and the commands posted between
// windows. The numbers are the program's own: other code posts them and the
// string table keys the toolbar prompts by them.
enum CommandId : int {
    // Posted between windows.
    ID_ASCII_GENERATOR = 108,
    ID_CLOSE_DATA_COLLECTION = 114,
    ID_SURVEY_DIALOG_CLOSED = 118,

    // Tool menu and its toolbar twins.
    ID_DOWNLOAD_DATA = 32772,
    ID_PROGRAM = 32773,
    ID_PING_TOOL = 32775,
    ID_GO = 32783,
    ID_STOP = 32785,
    ID_TOOLBAR_PROGRAM = 32792,
    ID_TOOLBAR_DOWNLOAD = 32793,
    ID_TOOLBAR_TOOL_CONNECTION = 32799,
    ID_DALK_COMMAND9 = 32806,
    ID_COM_PORT = 32807,
    ID_TOOL_CONNECTION = 32809,
    ID_TEST_INTERFACE = 32841,
    ID_DALK_COMMAND_WINDOW = 32838,
    ID_SCRIPT_FILE = 32854,

    // View menu.
    ID_CONFIGURATION = 32789,
    ID_CLEAR_PLOTS = 32822,
    ID_ERROR_LOG = 32836,
    ID_PARAMETERS = 32839,

    // Data menu and its toolbar twins.
    ID_ANALYSIS_MODULE = 32812,
    ID_MERGE_INTERVAL_SELECTION = 32813,
    ID_STATION_INTERVAL_SELECTION = 32827,
    ID_SYNCHRONIZE_FILES = 32828,
    ID_VORN_DATA_PROCESS = 32831,
    ID_SENSOR_OFFSET_SHIFT = 32832,
    ID_COLLECT_GRADIENT_POINTS = 32840,
    ID_TOOLBAR_VORN_DATA_PROCESS = 32842,
    ID_VORNM_ONLINE = 32844,
    ID_ENABLE_CAL_COMMANDS = 32846,
    ID_VALIDATE_FILE = 32847,
    ID_ENABLE_REF_STATIONS = 32849,
    ID_CHECK_JOB_IN_PROGRESS = 32852,
    ID_VORN_DATA_MERGE = 32855,

    // Toolbar only.
    ID_PLOT_DATA = 32797,
    ID_HEADER = 32804,
    ID_SHOW_SAMPLE_POINTS = 32819,
    ID_PLOT_DEPTH = 32826,

    // Help menu.
    ID_HELP_VORNM_BASICS = 32856,

    // The framework's standard commands.
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};
