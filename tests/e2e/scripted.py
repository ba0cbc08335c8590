"""The scripted FTP server (scripted_ftpd) from Python: script text built
from steps, the server run in its own process, the commands it saw read back.
A small archive of one year, one pack and two files is served by
ScriptedArchive, with any step of any transfer replaced by a fault.
"""
import os
import subprocess

from conftest import BUILD_DIR

SCRIPTED_FTPD = os.path.join(BUILD_DIR, "tests", "support", "scripted_ftpd")
PASSWORD = "quilt@example.org"  # the door's build-time default

YEAR, PACK = "1997", "p"
ART_NAME, INFO_NAME = "A.ANS", "FILE_ID.DIZ"
ART = b"\x1b[1;33mHELLO ART\r\n\x1b[0msecond line\r\n"
INFO = b"PACK INFO TEXT\r\n"
RAW = "/pack/%s/%s/raw/" % (YEAR, PACK)


def dir_line(name):
    return "drwxr-xr-x 2 ftp ftp 0 Jan 01 2000 %s\r\n" % name


def file_line(name, size):
    return "-rw-r--r-- 1 ftp ftp %d Jan 01 2000 %s\r\n" % (size, name)


# The transfers of the archive, in the order a caller meets them.
TRANSFERS = {
    "start": ("LIST /pack", dir_line(YEAR).encode()),
    "year": ("LIST /pack/" + YEAR, dir_line(PACK).encode()),
    "pack": ("LIST " + RAW, (file_line(ART_NAME, len(ART)) +
                             file_line(INFO_NAME, len(INFO))).encode()),
    "file": ("RETR " + RAW + ART_NAME, ART),
    "file_id": ("RETR " + RAW + INFO_NAME, INFO),
}
PLACES = list(TRANSFERS)


def escape(data):
    """Bytes as a script step's text: \\xHH for anything outside plain
    printable ASCII (and for the backslash)."""
    return "".join(chr(b) if 32 <= b < 127 and b != 92 else "\\x%02x" % b for b in data)


def login():
    return ["expect USER anonymous", "reply 331 password please",
            "expect PASS " + PASSWORD, "reply 230 welcome",
            "expect TYPE I", "reply 200 binary"]


def transfer_ok(command, data):
    return ["expect PASV", "pasv", "expect " + command, "reply 150 here it comes",
            "data " + escape(data), "data-close", "reply 226 done"]


# Faults of a transfer: the steps after login for one try. Every one leaves
# the control connection open, so the server then reads until the door
# closes it (its QUIT is recorded).
TRANSFER_FAULTS = {
    "pasv_refused": lambda c, d: ["expect PASV", "reply 502 no passive mode here"],
    "data_refused": lambda c, d: ["expect PASV",
                                  "reply 227 Entering Passive Mode (127,0,0,1,0,1)"],
    "command_refused": lambda c, d: ["expect PASV", "pasv", "expect " + c,
                                     "reply 550 no such file"],
    "reset": lambda c, d: ["expect PASV", "pasv", "expect " + c, "reply 150 here",
                           "data " + escape(d[:len(d) // 2]), "data-reset"],
    "stall": lambda c, d: ["expect PASV", "pasv", "expect " + c, "reply 150 here",
                           "data " + escape(d[:len(d) // 2]), "data-wait-close"],
    "no_completion": lambda c, d: ["expect PASV", "pasv", "expect " + c, "reply 150 here",
                                   "data " + escape(d), "data-close"],
    "aborted_426": lambda c, d: ["expect PASV", "pasv", "expect " + c, "reply 150 here",
                                 "data " + escape(d), "data-close",
                                 "reply 426 connection closed; transfer aborted"],
}

# Faults of a login, as (steps, connection left open). The greeting, USER
# and PASS refused end the login (the door says QUIT); a connection dropped
# at TYPE is a login the door takes for done, on a dead connection.
LOGIN_FAULTS = {
    "greeting": (["reply 421 too many users"], True),
    "user": (["reply 220 ready", "expect USER anonymous", "reply 530 no anonymous users"], True),
    "pass": (["reply 220 ready", "expect USER anonymous", "reply 331 password please",
              "expect PASS " + PASSWORD, "reply 530 login incorrect"], True),
    "type": (["reply 220 ready"] + login()[:5] + ["drop"], False),
}
FAULTS = list(LOGIN_FAULTS) + list(TRANSFER_FAULTS)


def fault_script(place, fault, second_try_ok=False):
    """The script of a session that walks to place and meets fault there;
    returns (script text, QUITs the server will have read)."""
    steps = ["reply 220 ready"]
    quits = 0
    if place == "start" and fault in LOGIN_FAULTS:
        fault_steps, open_after = LOGIN_FAULTS[fault]
        steps = list(fault_steps)
        if open_after:
            return "\n".join(steps + ["wait-close"]) + "\n", 1
        # A dead connection taken for logged in: LIST fails, the reconnect
        # meets the same fault, the second LIST fails too.
        return "\n".join(steps + ["accept"] + fault_steps) + "\n", 0
    steps += login()
    for before in PLACES[:PLACES.index(place)]:
        if before == "file":
            continue  # the file's own transfer is not on the way to FILE_ID
        steps += transfer_ok(*TRANSFERS[before])
    command, data = TRANSFERS[place]
    if fault in TRANSFER_FAULTS:
        failures = 1 if second_try_ok else 2
        for n in range(failures):
            # The door closes this connection when it reconnects, or at its end.
            steps += TRANSFER_FAULTS[fault](command, data) + ["wait-close"]
            quits += 1
            if n < failures - 1 or second_try_ok:
                steps += ["accept", "reply 220 ready"] + login()
        if second_try_ok:
            steps += transfer_ok(command, data) + ["wait-close"]
            quits += 1
        return "\n".join(steps) + "\n", quits
    # A login fault away from the start: the first try finds the control
    # connection gone, the reconnect meets the fault.
    fault_steps, open_after = LOGIN_FAULTS[fault]
    steps += ["expect PASV", "drop", "accept"] + fault_steps
    if open_after:
        steps += ["wait-close"]
        quits += 1
    return "\n".join(steps) + "\n", quits


class ScriptedServer:
    """scripted_ftpd on a script; port once it listens, commands at the end."""

    def __init__(self, script, tmp_path):
        path = tmp_path / "session.script"
        path.write_text(script)
        self.proc = subprocess.Popen([SCRIPTED_FTPD, str(path)], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline())

    def finish(self, timeout=30):
        """(exit status, commands, stderr) once the script has ended."""
        out, err = self.proc.communicate(timeout=timeout)
        commands = [line[2:] for line in out.splitlines() if line.startswith("> ")]
        return self.proc.returncode, commands, err

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()
