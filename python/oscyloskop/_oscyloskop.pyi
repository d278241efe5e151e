# Type stubs of the C++ extension behind the oscyloskop package (its private engines).
from typing import Any

import numpy as np
import numpy.typing as npt

LOWEST_COUNT: int
HIGHEST_COUNT: int
LOWEST_SAMPLE: int
HIGHEST_SAMPLE: int
LEAST_FACTOR: float
MOST_FACTOR: float

_Counts = npt.NDArray[np.float64]

def read_file(
    path: str, channels: list[str], start: int
) -> tuple[_Counts, _Counts, tuple[float, float], tuple[str, str], float, int | None, list[str]]: ...
def write_file(
    path: str,
    inp1: _Counts,
    inp2: _Counts,
    per_count: tuple[float, float],
    units: tuple[str, str],
    rate: float,
    taken_ms: int | None,
) -> tuple[int, str] | None: ...
def measure_channels(
    inp1: _Counts,
    inp2: _Counts,
    rate: float,
    per_count: tuple[float, float],
    units: tuple[str, str],
    inp1_marker: int | None,
) -> tuple[dict[str, Any], dict[str, Any]]: ...
def spectrum_channels(
    inp1: _Counts,
    inp2: _Counts,
    rate: float,
    per_count: tuple[float, float],
    window: str,
    unit: str,
    peaks: int,
) -> dict[str, Any]: ...
def window_names() -> list[str]: ...
