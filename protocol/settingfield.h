// The settings a user gives a camera, as the rules name them in their
// answers. Each program has its own words for them: the window its form's
// labels, the command line its options and plan columns.
#pragma once

enum class SettingField {
    NONE,
    IP_ADDRESS,
    NET_MASK,
    GATEWAY,
    NAME_SERVER,
    PORT1,
    PORT2,
    CAMERA_NAME,
    USER_NAME,
    PASSWORD,
    SSID,
    KEY,
};
