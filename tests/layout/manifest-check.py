#!/usr/bin/env python3
"""Checks the application manifest that each architecture's Kestrova.exe
carries: the identity and common controls 6 it always had, asInvoker,
supportedOS from Vista to Windows 10/11, and system DPI awareness (not per
monitor); and that the executable holds exactly that manifest.
    manifest-check.py MANIFEST ARCH KESTROVA_EXE [MANIFEST ARCH KESTROVA_EXE ...]
"""
import sys
import xml.etree.ElementTree as ET

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def check(manifest, arch, exe):
    problems = []
    raw = open(manifest, "rb").read()
    root = ET.fromstring(raw)

    identity = root.find(ASM1 + "assemblyIdentity")
    if identity is None or identity.get("name") != "Kestrova" or identity.get("processorArchitecture") != arch:
        problems.append("assembly identity is not Kestrova for %s" % arch)
    controls = [a for a in root.iter(ASM1 + "assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if len(controls) != 1 or controls[0].get("version") != "6.0.0.0":
        problems.append("no dependency on the common controls 6.0.0.0")

    levels = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append("requestedExecutionLevel is %s, not asInvoker" % levels)
    ui_access = [e.get("uiAccess") for e in root.iter(ASM3 + "requestedExecutionLevel")]
    if ui_access != ["false"]:
        problems.append("uiAccess is %s" % ui_access)

    ids = [e.get("Id").lower() for e in root.iter(COMPAT + "supportedOS")]
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in ids]
    if missing:
        problems.append("supportedOS lacks " + ", ".join(missing))
    unknown = [guid for guid in ids if guid not in SUPPORTED_OS]
    if unknown or len(ids) != len(set(ids)):
        problems.append("supportedOS has unknown or repeated entries: %s" % ids)

    aware = [e.text.strip() for e in root.iter(WS2005 + "dpiAware")]
    awareness = [e.text.strip() for e in root.iter(WS2016 + "dpiAwareness")]
    # dpiAware true is system awareness before Windows 10 1607; dpiAwareness
    # "system" says the same to later ones. No per-monitor value in either.
    if aware != ["true"]:
        problems.append("dpiAware is %s, not true (system)" % aware)
    if awareness != ["system"]:
        problems.append("dpiAwareness is %s, not system" % awareness)

    if raw not in open(exe, "rb").read():
        problems.append("%s does not carry this manifest" % exe)
    for p in problems:
        print("manifest check: %s (%s): %s" % (manifest, arch, p), file=sys.stderr)
    if not problems:
        print("manifest check: %s ok (%s)" % (exe, arch))
    return not problems


def main(args):
    if not args or len(args) % 3:
        print(__doc__, file=sys.stderr)
        return 2
    ok = True
    for i in range(0, len(args), 3):
        ok = check(args[i], args[i + 1], args[i + 2]) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
