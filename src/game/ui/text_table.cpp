#include "game/ui/text_table.h"

namespace rh::game {

namespace {

const text_list kEnglish = {
    "Yes", "No", "Menu", "Continue", "Settings", "Exit",
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
    "Quality level: ", "Reflection: ", "Accept", "Cancel", "Are you sure? ", "Color", "Color 2",
    "Garage", "Copy", "Car traffic: ", "Low", "Medium", "High", "About the developer",
    "VK", "Facebook", "To the city", "Control", "Steering: ", "Buttons", "Accelerometer",
    "Let's go!", "Night", "Water: ", "Show FPS: ", "Twitter", "YouTube", "Google Play",
    "Reset progress", "Call 911", "It will cost 5000$", "Privacy policy",
    "You are currently driving another car. Do you want to change to this car? You will find "
    "yourself at the starting point and existing orders will be canceled!",
    "FPS limit: ", "Ultra", "Multiplayer\r\n(BETA)",
    "Back", "Your name:", "Enter your name...", "Start server", "Connect to server", "IP Address:",
    "Enter IP Address...", "Port:", "Enter port number...", "Tickrate:", "Find local", "Manualy",
    "Server name:", "Max players:", "Enter server name...", "Enter max players...",
    "Enter tickrate...",
};

const text_list kRussian = {
    "Да", "Нет", "Меню", "Продолжить", "Настройки", "Выход",
    "Очень низко", "Низко", "Просто", "Хорошо", "Высоко", "Очень высоко",
    "Уровень графики: ", "Уровень отражений: ", "Принять", "Отменить", "Вы уверены? ", "Цвет",
    "Цвет 2", "Гараж", "Скопировать", "Поток авто: ", "Низкий", "Средний", "Высокий",
    "О разработчике", "VK", "Facebook", "В город", "Управление", "Руление: ", "Кнопки",
    "Акселерометр", "Поехали!", "Ночь", "Вода: ", "Показ FPS: ", "Twitter", "YouTube",
    "Google Play", "Сбросить прогресс", "Вызвать 911", "Это будет стоить 5000$",
    "Политика конфиденциальности",
    "В данный момент вы за рулем другого автомобиля. Вы хотите пересесть на этот автомобиль? Вы "
    "окажетесь в стартовом месте, а имеющиеся заказы будут отменены!",
    "Лимит ФПС: ", "Ультра", "Мультиплеер\r\n(БЕТА)",
    "Назад", "Ваше имя:", "Введите имя...", "Запустить сервер", "Подключиться к серверу",
    "IP Адрес:", "Введите IP Адрес...", "Порт:", "Введите номер порта...", "Тикрейт:",
    "Найти локальный", "Вручную", "Имя сервера:", "Максимум игроков:", "Введите имя сервера...",
    "Введите максимум игроков...", "Введите тикрейт...",
};

}  // namespace

const text_list* TextsFor(int lang) {
  if (lang == 0) return &kEnglish;
  if (lang == 1) return &kRussian;
  return nullptr;
}

}  // namespace rh::game
