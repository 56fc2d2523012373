// Resource identifiers of the executable.
#pragma once

#define IDR_MAINFRAME           128
#define IDD_ABOUTBOX            100
#define IDD_IPSCAN_FORM         202

// Finder view controls.
#define IDC_ADAPTER_COMBO       1000
#define IDC_FIND_CAMERA         1001
#define IDC_FRAME_LOG           1002
#define IDC_CAMERA_LIST         1003
#define IDC_AP_LIST             1004
// Not in the set that CSettingsForm::Enable switches: Attach disables this edit, and it stays so
// when a camera is chosen.
#define IDC_EDIT_MAC            1010
#define IDC_EDIT_IP             1011
#define IDC_EDIT_NETMASK        1012
#define IDC_EDIT_GATEWAY        1013
#define IDC_APPLY               1014
#define IDC_SHOW_CAMERA         1015
#define IDC_CAMERA_NAME         1041
#define IDC_USER_NAME           1042
#define IDC_PASSWORD            1043
#define IDC_ADDR_MANUAL         1047
#define IDC_ADDR_DHCP           1048
#define IDC_ADDR_PPPOE          1049
#define IDC_IF_ETHERNET         1058
// Unlike IDC_IF_ETHERNET, this button is not in the set that CSettingsForm::Enable switches.
#define IDC_IF_WIRELESS         1059
#define IDC_SCAN_AP             1060
#define IDC_SUBMIT              1062
#define IDC_WLAN_KEY            1063
#define IDC_NET_INFRA           1065
#define IDC_NET_ADHOC           1066
// The encryption buttons are paired with their codes by position in GROUP_ENCRYPTION, not by id
// arithmetic, so a new one needs an entry there as well.
#define IDC_ENC_NONE            1067
#define IDC_ENC_WEP5_ASCII      1068
#define IDC_ENC_WEP13_ASCII     1069
#define IDC_ENC_WEP10_HEX       1070
#define IDC_ENC_WEP26_HEX       1071
#define IDC_ENC_WPA_TKIP        1072
#define IDC_ENC_WPA_AES         1073
#define IDC_SSID                1074
#define IDC_AP_COUNT            1075
#define IDC_PORT1               1077
// The user does not see this edit, but it must exist: CSettingsForm::Fill stores the camera's
// second port in it and ReadSettings takes the value back from it.
#define IDC_PORT2               1078

// Frame commands and strings.
#define ID_FILE_NEW             57600
#define ID_FILE_OPEN            57601
#define ID_FILE_SAVE            57603
#define ID_FILE_SAVE_AS         57604
#define ID_FILE_PAGE_SETUP      57605
#define ID_FILE_PRINT_SETUP     57606
#define ID_FILE_PRINT           57607
#define ID_FILE_PRINT_PREVIEW   57609
#define ID_EDIT_COPY            57634
#define ID_EDIT_CUT             57635
#define ID_EDIT_PASTE           57637
#define ID_EDIT_UNDO            57643
#define ID_APP_ABOUT            57664
#define ID_APP_EXIT             57665
#define ID_NEXT_PANE            57680
#define ID_PREV_PANE            57681
#define ID_VIEW_TOOLBAR         59392
#define ID_VIEW_STATUS_BAR      59393
// Same value as ID_VIEW_STATUS_BAR, so the command and the bar's window share one id; change both
// together.
#define IDW_STATUS_BAR          59393
#define IDS_IDLE_MESSAGE        57345

// Prompts of the system-menu commands: 0xEF00 + ((SC_xxx - 0xF000) >> 4).
#define IDS_SC_SIZE             0xEF00
// SC_MOVE is 0xF010: (0xF010 - 0xF000) >> 4 = 1, which gives 0xEF01.
#define IDS_SC_MOVE             0xEF01
#define IDS_SC_MINIMIZE         0xEF02
#define IDS_SC_MAXIMIZE         0xEF03
#define IDS_SC_NEXTWINDOW       0xEF04
#define IDS_SC_PREVWINDOW       0xEF05
#define IDS_SC_CLOSE            0xEF06
// The numbers jump from 0x06 because they follow the SC_ values: SC_RESTORE is 0xF120, and 0x120
// >> 4 = 0x12.
#define IDS_SC_RESTORE          0xEF12
#define IDS_SC_TASKLIST         0xEF13
