#pragma once

// The persons of the tax year's quarter, as Wagebook hires them and as
// Davoruz's files must name them: Смирнов (7001) paid a salary and a bonus,
// Белова (7002) with the deduction for her child, Кузнецов (7003) dismissed
// at the end of February.
struct QuarterPerson {
    const char* tabNum;
    const char* family;
    const char* name;
    const char* patronymic;
    const char* salary;
    const char* snils;
    const char* order;
};
inline constexpr QuarterPerson kQuarterPersons[] = {
    {"7001", "Смирнов", "Павел", "Олегович", "30000", "112-233-445 95", "1-л"},
    {"7002", "Белова", "Ольга", "Ивановна", "25000", "123-456-789 64", "2-л"},
    {"7003", "Кузнецов", "Игорь", "Петрович", "20000", "134-679-852 02", "3-л"}};
