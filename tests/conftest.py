import pytest


@pytest.fixture
def add_note_supported():
    return hasattr(BaseException, "add_note")
