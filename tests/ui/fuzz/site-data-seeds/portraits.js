var a = 1;
window.OTHER = {};
window.PELLOWMAR = {"performers": [{"id": "mira", "portrait": "https://pellowmar.dev/assets/scenes/mira/ukiyo-wave.png"}, {"id": "yuzu-hanamaki", "portrait": "assets/performers/../performers/yuzu.png?v=2"}, {"id": "aying", "portrait": "http://127.0.0.1:8765/assets/performers/aying.png"}]};

