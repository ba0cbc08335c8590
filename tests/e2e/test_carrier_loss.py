"""The caller's link cut at random moments (a few runs; scripts/carrier-loss
makes many): the door ends with exit code 3 within a second, leaves no
child or socket behind and does not spin."""
import random

import pytest

from carrier import KINDS, run_once

EXIT_BOUND_S = 1.0  # from the cut to the exit
CPU_BOUND_S = 2.0   # the whole run's CPU time: a spinning door uses far more


@pytest.mark.parametrize("seed", range(10))
def test_cut_link_ends_the_door(tmp_path, seed):
    rng = random.Random(seed)
    run = run_once(KINDS[seed % len(KINDS)], rng, tmp_path)
    assert run["code"] == 3, run
    assert run["exit_s"] < EXIT_BOUND_S, run
    assert run["left"] == [], run
    assert run["cpu_s"] < CPU_BOUND_S, run
