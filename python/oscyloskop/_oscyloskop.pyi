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

class Card:
    def settings(self) -> dict[str, Any]: ...
    def apply(self, settings: dict[str, Any]) -> None: ...
    def units_for(self, input_range: bool) -> tuple[tuple[float, float], tuple[str, str]]: ...
    def acquire(
        self, timeout: float | None
    ) -> tuple[_Counts, _Counts, tuple[float, float], tuple[str, str], float, int | None, int | None, int | None]: ...
    def stop(self) -> None: ...
    @property
    def caption(self) -> str: ...
    @property
    def base(self) -> int: ...
    @property
    def replaying(self) -> bool: ...

def open_card(simulated_base: int | None, replay: str | None) -> tuple[Card, list[str]]: ...
def rates() -> list[float]: ...
def post_trigger_lengths() -> list[int]: ...
def kept_lengths() -> list[int]: ...
