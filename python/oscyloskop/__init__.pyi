# Type stubs of the oscyloskop package, for editors and type checkers.
import datetime
import os
from typing import Any, Literal, Sequence

import numpy as np
import numpy.typing as npt

__all__: list[str]

WINDOWS: tuple[str, ...]
LEVEL_UNITS: tuple[str, ...]

_Path = str | os.PathLike[str]
_Values = npt.ArrayLike
_Factor = float | None

class RecordNotice(UserWarning): ...

class Record:
    def __init__(
        self,
        ch1: _Values,
        ch2: _Values | None = None,
        *,
        sample_rate: float | None = None,
        volts_per_count: float | tuple[_Factor, _Factor] | None = None,
        taken_at: datetime.datetime | None = None,
    ) -> None: ...
    @property
    def t(self) -> npt.NDArray[np.float64] | None: ...
    @property
    def ch1(self) -> npt.NDArray[np.float64]: ...
    @property
    def ch2(self) -> npt.NDArray[np.float64]: ...
    @property
    def codes(self) -> npt.NDArray[np.int32] | None: ...
    @property
    def units(self) -> tuple[str, str]: ...
    @property
    def volts_per_count(self) -> tuple[_Factor, _Factor]: ...
    @property
    def sample_rate(self) -> float | None: ...
    @property
    def taken_at(self) -> datetime.datetime | None: ...
    @property
    def clipped(self) -> tuple[bool, bool]: ...
    @property
    def trigger_index(self) -> int | None: ...
    @property
    def notices(self) -> tuple[str, ...]: ...
    def __len__(self) -> int: ...

def read(path: _Path, channels: str | Sequence[str] | None = None, start: int = 0) -> Record: ...
def write(record: Record, path: _Path) -> None: ...
def measure(record: Record) -> dict[Literal["ch1", "ch2"], dict[str, Any]]: ...
def spectrum(
    record: Record,
    window: Literal["rectangular", "hann", "hamming", "blackman-harris", "flat-top"] = "blackman-harris",
    unit: Literal["dBV", "Vrms", "dBFS"] | None = None,
    peaks: int = 5,
) -> dict[str, Any]: ...
