"""What each golden replay must show, checked against its trace whenever the replay runs or is
regenerated: the reasons the expected traces are believed right, written down."""

CARD_1 = [["atlas", 70, 90, 24, 7, 18, 0], ["atlas", 100, 90, 2, 7, 18, 7]]
CARD_2 = [["atlas", 70, 90, 24, 7, 18, 0], ["atlas", 100, 90, 4, 7, 20, 7]]
SMALL, LARGE = (9, 6), (9, 12)  # where BlastSmall and BlastLarge sit in the atlas


def blasts(line):
    """The blasts drawn in a frame: (x, y, "small" | "large")."""
    found = []
    for src, dx, dy, w, h, sx, sy in line["draws"]:
        if src == "atlas" and (w, h) == (9, 6) and (sx, sy) in (SMALL, LARGE):
            found.append((dx, dy, "small" if (sx, sy) == SMALL else "large"))
    return found


def active(shots):
    return [n for n, s in enumerate(shots) if s[0] == -1]


def opening(t):
    yield t[41]["StageRunning"] == -1 and t[41]["Energy"] == 170, "the card ends at 41"
    yield t[41]["draws"] == CARD_1 and t[41]["sen"][0], "its last frame: card and gauge"
    yield t[42]["sen"] == [True, 178], "the gauge's first length: 8 + 170"
    # Space held from 44: a shot 5 right of the cannon, risen once; the next one 5 frames on.
    yield t[44]["PlayerShots"][0] == [-1, 95, 163, 0, -7] and t[44]["FireDelay"] == 4, "shot 1"
    yield [t[i]["FireDelay"] for i in range(45, 50)] == [3, 2, 1, 0, 4], "fire delay"
    yield t[55]["PlayerX"] == 60 and t[55]["Drift"] == -30, "six steps left"
    yield t[60]["Drift"] == -30, "drift does not decay"
    # Formation A's cooldown of 50 runs out in the 17th play frame, which fires into slot 2.
    yield active(t[57]["ShotsA"]) == [] and t[57]["FireCooldown"] == 2, "no A shot before 58"
    yield active(t[58]["ShotsA"]) == [2] and t[58]["ShotsA"][2][2:] == [35, 5, 5], "slot 2 at 58"
    # The run's first explosion finds the countdown at 0: both blasts in one frame.
    a19 = t[100]["InvadersA"][19]
    yield a19[:2] == [-1, 0], "invader A19 is shot at 100"
    yield blasts(t[101]) == [(a19[2], 50, "small"), (a19[2], 50, "large")], "A19's blasts"
    yield t[101]["InvadersA"][19][0] == 0 and t[101]["ExplosionDelay"] == 2, "A19's end"


def kill(t):
    yield t[72]["InvadersA"][9][:2] == [-1, 0] and t[72]["InvadersLeft"] == 27, "A9 shot at 72"
    yield [b[2] for b in blasts(t[73])] == ["small", "large"], "the first blast is at once"
    yield t[90]["InvadersA"][16][:2] == [-1, 0] and t[90]["ExplosionDelay"] == 2, "A16 at 90"
    # With the countdown at 2: small, small, then small and large together.
    kinds = [[b[2] for b in blasts(t[i])] for i in (91, 92, 93, 94)]
    yield kinds == [["small"], ["small"], ["small", "large"], []], "A16's blasts %s" % kinds
    # The blast follows the dead invader's record as the formation marches.
    yield all(blasts(t[i])[0][:2] == tuple(t[i]["InvadersA"][16][2:]) for i in (91, 92, 93)), \
        "A16's blast at its place"


def hit(t):
    yield t[150]["PlayerHit"] == -1 and t[150]["Energy"] == t[149]["Energy"] - 20, "hit at 150"
    yield 105 <= t[150]["PlayerX"] <= 113 and t[149]["ShotsA"][0][1] == 113, "under the shot"
    kinds = [blasts(t[i]) for i in (151, 152, 153, 154)]
    x = t[150]["PlayerX"]
    yield kinds == [[(x, 165, "small")], [(x, 165, "small")],
                    [(x, 165, "small"), (x, 165, "large")], []], "the cannon's blasts"
    yield t[152]["PlayerHit"] == -1 and t[153]["PlayerHit"] == 0, "the hit sequence ends at 153"
    yield t[160]["GameOverOn"] == 0 and t[160]["Energy"] > 0, "the game goes on"


def clear(t):
    yield t[1117]["InvadersLeft"] == 1 and t[1117]["Stage"] == 1, "one invader left"
    c = t[1118]
    yield c["InvadersLeft"] == 0 and c["Stage"] == 2 and c["StageRunning"] == 0, "cleared"
    yield c["t"] - t[1117]["t"] == 100, "the clear pauses 100 ms instead of the frame's 50"
    yield c["SecondTicks"] == 0 and c["FireCooldown"] == 400 and c["ShotSlotLimit"] == 3, \
        "the stage-2 setup ran in the same iteration"
    yield c["draws"] == CARD_2 and c["sen"][0] is False and c["moto"] is False, "card 2"
    yield all(v[0] == 0 and v[1] == -1 for v in c["InvadersA"] + c["InvadersB"]), "new formations"
    yield all(t[i]["StageRunning"] == 0 for i in range(1118, 1140)), "the card stands"
    yield t[1140]["StageRunning"] == -1 and t[1140]["Energy"] == 170, "stage 2 starts at 1140"
    yield t[1141]["sen"] == [True, 178] and t[1141]["InvadersLeft"] == 28, "stage 2 plays"


FACTS = {"opening": opening, "kill": kill, "hit": hit, "clear": clear}


def check(name, lines):
    """The facts about golden `name` that its trace lines break; [] when all hold."""
    by_iteration = {line["i"]: line for line in lines}
    broken = []
    try:
        for ok, what in FACTS[name](by_iteration):
            if not ok:
                broken.append(what)
    except (KeyError, IndexError) as e:
        broken.append("an iteration or field is missing: %r" % e)
    return broken
