"""Drives the program from the keyboard, with real key events, and reads it over AT-SPI.

Usage: keys_main_window.py HOST
HOST is the main window on fixture folders (atspi_host). Keys go through the AT-SPI registry,
which sends them to the X server as XTest events, so they reach the program as a user's would.
Checked: Enter presses the focused button in the main window, the About and new-version windows
and the cleaning window; the message boxes' Chinese buttons; Tab and Shift+Tab go round every
control once with 1 000 rows in the junk list; Space ticks the current row of either list, and
screen readers hear it. Exit code 77: the AT-SPI bus did not start.
"""

import os
import shutil
import sys
import tempfile

from atspi_tools import (Atspi, atspi_bus_starts, fail, find_window, hosted_main_window, wait_for,
                         walk)

SKIP = 77
ROWS = 1000
MORE_ROWS = 3000  # for the cleaning run, so that it lasts while its question is asked
# Key symbols; the registry sends ISO_Left_Tab as the Tab key with Shift held.
KEYS = {"Tab": 0xFF09, "Shift+Tab": 0xFE20, "Return": 0xFF0D, "keypad Enter": 0xFF8D,
        "Space": 0x20, "Up": 0xFF52, "Down": 0xFF54, "Right": 0xFF53}
FOCUSED, CHECKED = Atspi.StateType.FOCUSED, Atspi.StateType.CHECKED
P, R, C = Atspi.Role.PUSH_BUTTON, Atspi.Role.RADIO_BUTTON, Atspi.Role.CHECK_BOX
# The tab order: each control by its name in the program, and its role and name over AT-SPI.
TAB_ORDER = [("Cmdstop", P, "终止扫描(B)"), ("command9", P, "关于本软件(A)"),
             ("command8", P, "全部清理(L)"), ("command7", P, "清理所选项(W)"),
             ("command6", P, "反向选择(F)"), ("command5", P, "全部选择(A)"),
             ("Cmdp", P, "重新扫描(P)"), ("Cmdsc", P, "开始扫描(S)"),
             ("command1", P, "查看新版本(N)"), ("Op1", R, "快速扫描(推荐)(P)"),
             ("ch4", C, "扫描所选硬盘分区"), ("Ch1", C, "扫描标准垃圾文件"),
             ("Ch3", C, "扫描IE Cookie"), ("Ch2", C, "扫描IE缓存"),
             ("ListD", Atspi.Role.LIST, "硬盘分区"),
             ("Lm", Atspi.Role.TABLE, "已经扫描出的垃圾文件"), ("Op2", R, "自定义扫描(D)"),
             ("ttt", Atspi.Role.TEXT, "正在扫描的文件夹"), ("command2", P, "退出(Q)")]
# One round of Tab in each state; disabled controls and the hidden ttt are not in it.
ROUNDS = {
    # A run has ended: Start stays off until Stop; the quick scan keeps the options off.
    "after a quick scan": ["Cmdstop", "command9", "command8", "command7", "command6", "command5",
                           "Cmdp", "command1", "Op1", "Lm", "Op2", "command2"],
    # After Stop, with the custom scan chosen and ch4 ticked: everything but Stop.
    "custom scan after Stop": ["command9", "command8", "command7", "command6", "command5", "Cmdp",
                               "Cmdsc", "command1", "Op1", "ch4", "Ch1", "Ch3", "Ch2", "ListD",
                               "Lm", "Op2", "command2"],
}
ABOUT, NEW_VERSION, CLEANING = "关于 Sweepwise", "查看新版本", "正在清理垃圾文件..."
# The message boxes: title, text and buttons (AT-SPI names drop the "&" of an access key).
EMPTY_LIST_BOX = ("提示", "无垃圾文件可清理！请先执行垃圾文件扫描。", ["确定"])
CANCEL_BOX = ("Sweepwise", "垃圾文件尚未清理完毕，您确实要终止清理吗？", ["是(Y)", "否(N)"])


def key(name):
    if not Atspi.generate_keyboard_event(KEYS[name], None, Atspi.KeySynthType.SYM):
        fail("the registry did not send " + name)


def has(node, state):
    node.clear_cache()  # states are read afresh, not from what events left in the cache
    return node.get_state_set().contains(state)


def buttons(window):
    return [node for node in walk(window) if node.get_role() == P]


class Program:
    def __init__(self, host, window):
        self.host = host
        # Found once, while the junk list is empty (a walk over its rows would be slow); they
        # stay valid while their widgets live.
        nodes = list(walk(window))
        self.controls = {}
        for name, role, accessible in TAB_ORDER:
            found = [n for n in nodes if n.get_role() == role and n.get_name() == accessible]
            if len(found) != 1:
                fail(f"{len(found)} controls named {accessible}")
            self.controls[name] = found[0]
        status = [n for n in nodes if n.get_role() == Atspi.Role.LABEL and
                  n.get_description() == "扫描状态"]
        if len(status) != 1:
            fail(f"{len(status)} status lines")
        self.status = status[0]
        self.junk = self.controls["Lm"]
        self.drives = self.controls["ListD"]
        self.ticks = []  # the ticks that screen readers heard of: (row's name, ticked)
        self.listener = Atspi.EventListener.new(self.heard)
        self.listener.register("object:state-changed:checked")

    def heard(self, event):
        if event.source.get_role() in (Atspi.Role.TABLE_CELL, Atspi.Role.LIST_ITEM):
            self.ticks.append((event.source.get_name(), bool(event.detail1)))

    def focused(self):
        return [name for name, node in self.controls.items() if has(node, FOCUSED)]

    def wait_focus(self, name, why):
        wait_for(f"the focus on {name} {why}", lambda: self.focused() == [name],
                 seen=self.focused)

    def tab_to(self, name):
        """Tabs until the focus is on the control, each key moving it to another one."""
        for _ in TAB_ORDER:
            now = self.focused()
            if now == [name]:
                return
            key("Tab")
            wait_for(f"Tab to leave {now}", lambda: self.focused() not in ([], now),
                     seen=self.focused)
        fail(f"Tab never reached {name}")

    def press(self, name, key_name="Return"):
        self.tab_to(name)
        key(key_name)

    def go_round(self, round_name, keys):
        """Each key must take the focus to the next control of the round, and to that one
        alone: the round reaches every control once and ends where it began."""
        order = ROUNDS[round_name]
        start = self.focused()
        if len(start) != 1 or start[0] not in order:
            fail(f"{round_name}: the focus is on {start} before the round")
        at = order.index(start[0])
        reached = []
        for _ in order:
            at = (at + (1 if keys == "Tab" else -1)) % len(order)
            key(keys)
            self.wait_focus(order[at], f"after {keys} ({round_name}, {reached})")
            reached.append(order[at])
        print(f"{round_name}, {self.rows()} rows in the junk list: {keys} went round",
              " ".join(reached))

    def rows(self):
        self.junk.clear_cache()
        return self.junk.get_n_rows()

    def window(self, title):
        return wait_for("the window " + title, lambda: find_window(self.host.pid, title))

    def window_gone(self, title, seconds=30):
        wait_for("the window " + title + " to go",
                 lambda: find_window(self.host.pid, title) is None, seconds=seconds)

    def check_box(self, expected):
        box = self.window(expected[0])
        texts = [node.get_name() for node in walk(box) if node.get_role() == Atspi.Role.LABEL]
        shown = (box.get_name(), " ".join(texts), [node.get_name() for node in buttons(box)])
        if shown != expected:
            fail(f"message box {shown}, expected {expected}")
        return box

    def tick(self, cells, keys, expected, heard):
        """Presses keys in a list; then the rows' ticks and what screen readers heard."""
        for name in keys:
            key(name)
        wait_for(f"the ticks {expected} after {keys}",
                 lambda: [has(cell, CHECKED) for cell in cells] == expected,
                 seen=lambda: [has(cell, CHECKED) for cell in cells])
        wait_for(f"screen readers to hear {heard}", lambda: len(self.ticks) >= len(heard),
                 seen=lambda: self.ticks)
        if self.ticks != heard:
            fail(f"heard {self.ticks}, expected {heard}")


def current_cell(cells, at):
    wait_for(f"the focus on cell {at} of {[c.get_name() for c in cells]}",
             lambda: [has(cell, FOCUSED) for cell in cells] == [i == at for i in range(len(cells))],
             seen=lambda: [has(cell, FOCUSED) for cell in cells])


def check_enter_in_small_windows(program):
    # The first focus is on About: Enter opens it, and Enter on its OK button closes it.
    program.wait_focus("command9", "at start-up")
    key("Return")
    ok = buttons(program.window(ABOUT))
    wait_for("the focus on the About window's 确定",
             lambda: [(n.get_name(), has(n, FOCUSED)) for n in ok] == [("确定", True)])
    key("Return")
    program.window_gone(ABOUT)
    program.wait_focus("command9", "back in the main window")
    print("Return on 关于本软件(A) opened the About window; Return on its 确定 closed it")

    program.press("command7", "keypad Enter")
    box = program.check_box(EMPTY_LIST_BOX)
    wait_for("the focus on 确定", lambda: has(buttons(box)[0], FOCUSED))
    key("Return")
    program.window_gone(EMPTY_LIST_BOX[0])
    print("keypad Enter on 清理所选项(W) with an empty list showed", EMPTY_LIST_BOX,
          "and Return closed it")

    program.press("command1")
    ok = buttons(program.window(NEW_VERSION))
    wait_for("the focus on the new-version window's 确定",
             lambda: [(n.get_name(), has(n, FOCUSED)) for n in ok] == [("确定", True)])
    key("Return")
    program.window_gone(NEW_VERSION)
    print("Return on 查看新版本(N) opened the new-version window; Return on its 确定 closed it")


def scan(program, rows):
    program.press("Cmdsc")
    wait_for(f"the end of a scan of {rows} rows",
             lambda: program.rows() == rows and program.status.get_name() == "扫描完成。",
             seconds=60, seen=program.rows)


def check_tab_rounds(program):
    scan(program, ROWS)
    program.go_round("after a quick scan", "Tab")
    program.go_round("after a quick scan", "Shift+Tab")

    program.press("Cmdstop")
    wait_for("Start enabled by Stop", lambda: has(program.controls["Cmdsc"],
                                                 Atspi.StateType.ENABLED))
    program.press("Op2", "Space")
    program.go_round("custom scan after Stop", "Tab")
    program.go_round("custom scan after Stop", "Shift+Tab")


def check_space_on_drives(program):
    program.tab_to("ListD")
    rows = [program.drives.get_child_at_index(i) for i in range(2)]
    names = [row.get_name() for row in rows]
    current_cell(rows, 0)  # the focus enters the list at its first row
    program.ticks.clear()
    program.tick(rows, ["Space"], [False, True], [(names[0], False)])
    program.tick(rows, ["Down", "Space"], [False, False],
                 [(names[0], False), (names[1], False)])
    current_cell(rows, 1)
    program.tick(rows, ["Space"], [False, True],
                 [(names[0], False), (names[1], False), (names[1], True)])
    print("Space on the drive list's current row unticked", names[0], "then, after Down,",
          "unticked and ticked", names[1], "; screen readers heard", program.ticks)


def check_space_on_junk_list_and_cancel(program, root):
    for i in range(MORE_ROWS):
        with open(os.path.join(root, "temp", f"more-{i:04}.log"), "wb") as file:
            file.write(b"x")
    total = ROWS + MORE_ROWS
    scan(program, total)
    program.tab_to("Lm")
    # The scan leaves its last row current. Up and Right make the size of the row before it
    # the current cell: Space ticks that row all the same.
    last, before = total - 1, total - 2
    cells = [program.junk.get_accessible_at(row, column) for row in (before, last)
             for column in (0, 1)]
    ticks = cells[0::2]
    names = [cell.get_name() for cell in ticks]
    current_cell(cells, 2)
    program.ticks.clear()
    program.tick(ticks, ["Space"], [False, True], [(names[1], True)])
    program.tick(ticks, ["Up", "Right", "Space"], [True, True],
                 [(names[1], True), (names[0], True)])
    current_cell(cells, 1)
    program.tick(ticks, ["Space"], [False, True],
                 [(names[1], True), (names[0], True), (names[0], False)])
    print(f"Space on row {last + 1} of {total} ticked it; on the size of row {before + 1},",
          "Space ticked and unticked that row; screen readers heard", program.ticks)

    files = set(os.listdir(os.path.join(root, "temp")))
    program.press("command7")
    cancel = buttons(program.window(CLEANING))
    wait_for("the focus on the cleaning window's 取消(C)",
             lambda: [(n.get_name(), has(n, FOCUSED)) for n in cancel] == [("取消(C)", True)])
    key("Return")
    box = program.check_box(CANCEL_BOX)
    answers = buttons(box)
    wait_for("the focus on 是(Y)", lambda: has(answers[0], FOCUSED))
    key("Tab")
    wait_for("the focus on 否(N)", lambda: has(answers[1], FOCUSED))
    key("Return")
    program.window_gone(CANCEL_BOX[0])
    # Answered No, the run goes on to its end: the window closes itself and the list is empty.
    program.window_gone(CLEANING, seconds=150)
    wait_for("the list emptied by the run", lambda: program.rows() == 0, seen=program.rows)
    gone = files - set(os.listdir(os.path.join(root, "temp")))
    if gone != {os.path.basename(names[1])}:
        fail(f"the run deleted {sorted(gone)}, expected only {names[1]}")
    print("Return on the cleaning window's 取消(C) asked", CANCEL_BOX, "; answered 否(N) with",
          "Tab and Return, the run went on and deleted only the ticked", names[1])


def main():
    if not atspi_bus_starts():
        return SKIP
    root = tempfile.mkdtemp(prefix="sweepwise-atspi-keys-")
    try:
        for folder in ["temp", "wintemp", "net", "cookies", "c", "d"]:
            os.makedirs(os.path.join(root, folder))
        for i in range(ROWS):
            with open(os.path.join(root, "temp", f"{i:04}.log"), "wb") as file:
                file.write(b"x")
        with hosted_main_window(sys.argv[1], root) as (host, window):
            program = Program(host, window)
            check_enter_in_small_windows(program)
            check_tab_rounds(program)
            check_space_on_drives(program)
            check_space_on_junk_list_and_cancel(program, root)
            program.press("command2")
            code = host.wait(timeout=30)
            if code != 0:
                fail(f"Return on 退出(Q) ended the program with code {code}")
            print("Return on 退出(Q) ended the program")
    finally:
        shutil.rmtree(root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
