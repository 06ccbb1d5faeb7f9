"""Reads `tmux capture-pane -p -e` output on stdin and prints how one cell
looks: "<char> fg=<n> bg=<n>" plus " bold", " blink", " reverse" when set.
Colours are terminal colour numbers (0-15, 256-colour indexes as given);
"-" means the terminal's default. Usage: cell_look.py ROW COLUMN (1-based)."""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def apply(state, params):
    values = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            state.update(fg="-", bg="-", bold=False, blink=False, reverse=False)
        elif v == 1:
            state["bold"] = True
        elif v == 22:
            state["bold"] = False
        elif v == 5:
            state["blink"] = True
        elif v == 25:
            state["blink"] = False
        elif v == 7:
            state["reverse"] = True
        elif v == 27:
            state["reverse"] = False
        elif 30 <= v <= 37:
            state["fg"] = v - 30
        elif 90 <= v <= 97:
            state["fg"] = v - 90 + 8
        elif v == 39:
            state["fg"] = "-"
        elif 40 <= v <= 47:
            state["bg"] = v - 40
        elif 100 <= v <= 107:
            state["bg"] = v - 100 + 8
        elif v == 49:
            state["bg"] = "-"
        elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
            state["fg" if v == 38 else "bg"] = values[i + 2]
            i += 2
        i += 1


def main():
    row, column = int(sys.argv[1]), int(sys.argv[2])
    state = dict(fg="-", bg="-", bold=False, blink=False, reverse=False)
    for number, line in enumerate(sys.stdin.read().split("\n"), start=1):
        position = 0
        col = 0
        while position < len(line):
            match = SGR.match(line, position)
            if match:
                apply(state, match.group(1))
                position = match.end()
                continue
            if line[position] == "\x1b":  # another control sequence: skip it
                end = re.match(r"\x1b(\[[0-9;?]*[@-~]|.)", line[position:])
                position += end.end() if end else 1
                continue
            col += 1
            if number == row and col == column:
                flags = "".join(" " + f for f in ("bold", "blink", "reverse") if state[f])
                print(f"{line[position]} fg={state['fg']} bg={state['bg']}{flags}")
                return
            position += 1
        if number == row:
            break
    print("missing")


if __name__ == "__main__":
    main()
