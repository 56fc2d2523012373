#!/bin/sh
# Adds to an MSI that wixl built what wixl has no element for:
# - the optional PATH entry: the Environment row that appends the install
#   folder to the system's PATH (and takes it out again on uninstall), in the
#   CliOnPath component, with the actions that write and remove it; and the
#   feature condition that turns CliOnPath on when CLIONPATH=1 is given;
# - upgrades between builds that differ only in the version's fourth number:
#   Windows Installer compares three, so the upgrade row includes the
#   package's own version (what WiX calls AllowSameVersionUpgrades).
#   finish-msi.sh FILE.msi
set -eu
msi="$1"
q() { msibuild "$msi" -q "$1"; }

# The attributes are part of the row's key: the row is replaced, with
# msidbUpgradeAttributesMigrateFeatures (1) | VersionMaxInclusive (512).
row=$(msiinfo export "$msi" Upgrade | tr -d '\r' | awk -F '\t' '$7 == "WIX_UPGRADE_DETECTED" { print $1 "\t" $3 }')
code=$(printf '%s' "$row" | cut -f1)
version=$(printf '%s' "$row" | cut -f2)
[ -n "$code" ] && [ -n "$version" ] || { echo "finish-msi: $msi has no upgrade row" >&2; exit 1; }
q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$code', '$version', 513, 'WIX_UPGRADE_DETECTED')"

q "CREATE TABLE \`Condition\` (\`Feature_\` CHAR(38) NOT NULL, \`Level\` SHORT NOT NULL, \`Condition\` CHAR(255) PRIMARY KEY \`Feature_\`, \`Level\`)"
q "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`) VALUES ('CliOnPath', 1, 'CLIONPATH=\"1\"')"

# Name: = set on install, - remove on uninstall, * the machine's variable;
# Value: [~]; in front appends to what is there.
q "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)"
q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('CliOnPath', '=-*PATH', '[~];[INSTALLDIR]', 'CliOnPath')"
q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)"
q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
