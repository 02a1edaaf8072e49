window.PELLOWMAR = {"performers": [{"id": "mira", "portrait": "/assets/performers/mira.png"},
    {"id": "aying", "portrait": null, "extra": 1}], "version": 3};